#pragma once
// The error body of the FDSN web services (text/plain).

#include <string>

// The reason phrase of an HTTP status ("Bad Request" for 400).
const char* ReasonPhrase(int status);

// "Error 400: Bad Request", a blank line, `detail`, the usage line naming `documentation`, the
// request `url` as received, the UTC time and `version` of the service.
std::string FdsnErrorBody(int status, const std::string& detail, const std::string& documentation,
                          const std::string& url, const std::string& version);
