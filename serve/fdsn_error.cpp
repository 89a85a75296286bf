/*
 * Builds the plain-text error body of the FDSN services from a status and its reason phrase, the
 * detail, the documentation, the request URL as received, the current UTC time and the service
 * version.
 */
#include "serve/fdsn_error.h"

#include <chrono>

#include "timecalc/utc_format.h"

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Request Entity Too Large";
        case 414:
            return "Request-URI Too Long";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // Any status not listed gets the generic phrase.
        default:
            return "Error";
    }
}

std::string FdsnErrorBody(int status, const std::string& detail, const std::string& documentation,
                          const std::string& url, const std::string& version) {
    // The clock is read when the body is built, in microseconds since the epoch, which FormatUtc
    // takes.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return "Error " + std::to_string(status) + ": " + ReasonPhrase(status) + "\n\n" + detail +
           "\n\nUsage details are available from " + documentation + "\n\nRequest:\n" + url +
           "\n\nRequest Submitted:\n" + FormatUtc(now) + "\n\nService version:\n" + version + "\n";
}
