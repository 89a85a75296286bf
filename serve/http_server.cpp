/*
 * Runs the HTTP side over libmicrohttpd. The constructor binds a numeric address and starts a
 * daemon whose access callback gathers each request into a heap Context, buffers a POST body up to
 * the limit, and then calls the handler and queues its reply. A reply is sent either from a copied
 * buffer or chunk by chunk from a ResponseStream's pipe through ReadStream, with a StreamState
 * shared by the Context and the response so both see the byte count and whether the stream was
 * cut. The completion callback closes a pipe left unfinished, writes one access-log line and frees
 * the Context.
 */
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "timecalc/utc_format.h"

namespace {

// The body of a 413 for a POST body over the limit.
constexpr const char* kBodyTooLarge =
    "Error 413: Request Entity Too Large\n\nThe request's body is too large.\n";

// The bytes of a streamed response, shared by the request's state and the response.
struct StreamState {
    // Its pipe is read by ReadStream, and closed by the completion callback when the request did
    // not end cleanly.
    std::unique_ptr<ResponseStream> stream;
    // Bytes handed to the library by ReadStream; for a streamed reply the log reports this instead
    // of the Context's bodyBytes.
    std::atomic<uint64_t> bytes{0};
    // Set when the pipe reported failure, so the log names the pipe's failure rather than a closed
    // connection.
    std::atomic<bool> cut{false};
};

// Percent-encodes every byte outside letters, digits and - _ . ~ * ? , : so the logged URL cannot
// break the line. A space becomes "%20" and a newline "%0A", while patterns like "BH?" and times
// like "2020-01-01T00:00:00" keep their form.
std::string UrlEncoded(const std::string& text) {
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '*' ||
            c == '?' || c == ',' || c == ':') {
            encoded += static_cast<char>(c);
        } else {
            // Room for "%HH" and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return encoded;
}

// The client's address as text, or "-" when the library gives none or its family is neither IPv4
// nor IPv6.
std::string ClientOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) return "-";
    // Starts as "-" so an address of another family still yields "-".
    char text[INET6_ADDRSTRLEN] = "-";
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// Decodes the "%HH" escapes of a URL's path, argument name or value in place, as the library
// does, but for "%00", which stays as it stands: decoded, a zero byte would end the text the
// library hands on, and "sta=ABC%00X" would be answered as a request for ABC. Kept, it makes a
// code, time or name that is refused with its reason.
size_t UnescapeAllButZero(void*, MHD_Connection*, char* text) {
    constexpr std::string_view kZero = "%00";
    std::string decoded;
    std::string_view rest(text);
    while (true) {
        // The text is split at each "%00", and each piece is decoded on its own. For example,
        // "AB%20C%00X" gives the pieces "AB%20C" and "X" and decodes to "AB C%00X".
        const size_t zero = rest.find(kZero);
        std::string piece(rest.substr(0, zero));
        // MHD_http_unescape decodes the piece in place and returns its new length, so only that
        // many bytes are appended.
        decoded.append(piece.data(), MHD_http_unescape(piece.data()));
        if (zero == std::string_view::npos) break;
        // The escape is put back as written and the search resumes after it, so "%00%00" stays as
        // two escapes.
        decoded += kZero;
        rest.remove_prefix(zero + kZero.size());
    }
    // Never longer than the text: each escape decoded takes two characters less.
    std::memcpy(text, decoded.c_str(), decoded.size() + 1);
    // The library takes this as the decoded text's length.
    return decoded.size();
}

// Appends each URL argument in the order the library reports them. A null value, from an argument
// given without one, becomes "".
MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<QueryArguments*>(cls)->emplace_back(key, value == nullptr ? "" : value);
    return MHD_YES;
}

// Fills the library's buffer from the pipe, waiting until there are bytes, the end or a failure;
// the offset is unused because the pipe is only read forward. On failure the state is marked cut
// and the response ends with an error instead of a normal end of stream.
ssize_t ReadStream(void* cls, uint64_t, char* buffer, size_t max) {
    // cls is the heap shared pointer made in Queue, so the StreamState lives as long as the
    // response holds it, whatever becomes of the Context.
    auto& state = **static_cast<std::shared_ptr<StreamState>*>(cls);
    BytePipe& pipe = state.stream->Pipe();
    switch (pipe.WaitForData()) {
        case BytePipe::State::kData: {
            const size_t read = pipe.Read(buffer, max);
            state.bytes += read;
            return static_cast<ssize_t>(read);
        }
        case BytePipe::State::kComplete:
            return MHD_CONTENT_READER_END_OF_STREAM;
        case BytePipe::State::kFailed:
            break;
    }
    state.cut = true;
    return MHD_CONTENT_READER_END_WITH_ERROR;
}

// Called when the library discards the response; drops that response's reference to the
// StreamState.
void FreeStream(void* cls) {
    delete static_cast<std::shared_ptr<StreamState>*>(cls);
}

// Passes the library's own messages to the log as single lines: prefixed, cut to 511 characters
// and stripped of trailing newlines.
void LogLibraryMessage(void* cls, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    (*static_cast<LogLine*>(cls))("korvane-archive: serve: " + line);
}

// Wall-clock microseconds since the epoch, for the log line's timestamp.
UtcMicros NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Created on the first callback of a request and deleted by the completion callback; holds the
// request as it is gathered and what the log needs afterwards.
struct HttpServer::Context {
    // Steady clock, so the logged duration is unaffected by changes of the wall clock.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    HttpRequest request;
    // Once set, further body chunks are consumed but not kept, and the reply is 413 without
    // calling the handler.
    bool bodyTooLarge = false;
    // Stays 0 when no reply was queued.
    int status = 0;
    uint64_t bodyBytes = 0;  // of an answer sent whole
    std::shared_ptr<StreamState> stream;
};

// Rebuilds a URL from the decoded path and the arguments, each re-encoded; the path itself is not
// encoded. For example, "/q" with sta="AB C" and cha="BH?" gives "/q?sta=AB%20C&cha=BH?".
std::string HttpRequest::Url() const {
    std::string url = path;
    char separator = '?';
    for (const auto& [name, value] : arguments) {
        url += separator + UrlEncoded(name) + "=" + UrlEncoded(value);
        separator = '&';
    }
    return url;
}

namespace {

// Builds the library response for a reply and queues it, recording the status and, for a whole
// body, its size for the log. A streamed reply is read in chunks of up to 64 KiB with no length
// given; a body is copied because reply dies on return.
MHD_Result Queue(MHD_Connection* connection, HttpServer::Context& context, HttpReply reply) {
    MHD_Response* response = nullptr;
    if (reply.stream) {
        context.stream = std::make_shared<StreamState>();
        context.stream->stream = std::move(reply.stream);
        response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 64 * 1024, ReadStream,
            new std::shared_ptr<StreamState>(context.stream), FreeStream);
    } else {
        context.bodyBytes = reply.body.size();
        response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    // Returning MHD_NO makes the library close the connection.
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    context.status = reply.status;
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // The queued response keeps its own reference, so this only drops ours.
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

HttpServer::HttpServer(const HttpLimits& limits, HttpHandler handler, LogLine log)
    : handler_(std::move(handler)), log_(std::move(log)), limits_(limits) {
    sockaddr_storage address{};
    // MHD_USE_ITC is what lets MHD_quiesce_daemon work with the internal polling thread in
    // StopAccepting.
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ITC |
                     MHD_USE_ERROR_LOG;
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address);
    // IPv4 is tried first; only a text that is not IPv4 is tried as IPv6, which then also needs
    // MHD_USE_IPv6.
    if (inet_pton(AF_INET, limits.address.c_str(), &ipv4->sin_addr) == 1) {
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(limits.port);
    } else if (inet_pton(AF_INET6, limits.address.c_str(), &ipv6->sin6_addr) == 1) {
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(limits.port);
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("'" + limits.address + "' is not a numeric IPv4 or IPv6 address");
    }

    // The first call for a request, once headers are read, only creates the Context. Later calls
    // with *uploadSize above zero deliver body chunks, and the call with *uploadSize zero collects
    // the arguments, answers and queues the reply.
    const MHD_AccessHandlerCallback onRequest =
        [](void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
           const char* uploadData, size_t* uploadSize, void** state) -> MHD_Result {
        auto& server = *static_cast<HttpServer*>(cls);
        if (*state == nullptr) {
            auto* context = new Context;
            context->request.method = method;
            context->request.path = url;
            context->request.client = ClientOf(connection);
            *state = context;
            return MHD_YES;
        }
        auto& context = *static_cast<Context*>(*state);
        if (*uploadSize > 0) {
            // With maxBody 1 MiB, a body one byte longer keeps only the chunks that fitted, and
            // the request gets 413.
            if (context.request.body.size() + *uploadSize > server.limits_.maxBody) {
                context.bodyTooLarge = true;
            } else {
                context.request.body.append(uploadData, *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        // Collected only now, already decoded by UnescapeAllButZero.
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectArgument,
                                  &context.request.arguments);
        HttpReply reply;
        if (context.bodyTooLarge) {
            reply.status = 413;
            reply.body = kBodyTooLarge;
        } else {
            reply = server.handler_(context.request);
        }
        return Queue(connection, context, std::move(reply));
    };
    // Runs when a request ends, however it ended. *state is cleared so the Context cannot be
    // reached again after it is deleted.
    const MHD_RequestCompletedCallback onCompleted = [](void* cls, MHD_Connection*, void** state,
                                                        MHD_RequestTerminationCode toe) {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* context = static_cast<Context*>(*state);
        if (context == nullptr) return;
        *state = nullptr;
        uint64_t bytes = context->bodyBytes;
        std::string note;
        // For a streamed reply the logged size is what ReadStream passed on, not a body size.
        if (context->stream) {
            bytes = context->stream->bytes;
            BytePipe& pipe = context->stream->stream->Pipe();
            if (toe != MHD_REQUEST_TERMINATED_COMPLETED_OK) {
                // The client went away or the connection failed: the maker stops at once.
                pipe.Close();
                // The note is left to the cut case below when the pipe itself failed.
                if (!context->stream->cut) note = " (connection closed before the end)";
            }
            // A failed pipe's reason replaces any other note.
            if (context->stream->cut) note = " (cut: " + pipe.Failure() + ")";
        }
        const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - context->began)
                                      .count();
        // One line: UTC time, client, method, URL, status, bytes, duration in ms, and any note.
        server.log_(FormatUtc(NowMicros()) + " " + context->request.client + " " +
                    context->request.method + " " + context->request.Url() + " " +
                    std::to_string(context->status) + " " + std::to_string(bytes) + " " +
                    std::to_string(milliseconds) + "ms" + note);
        delete context;
    };

    // The same HttpServer is the closure of both callbacks, so they reach the handler, the limits
    // and the log through it.
    daemon_ = MHD_start_daemon(
        flags, limits.port, nullptr, nullptr, onRequest, this, MHD_OPTION_EXTERNAL_LOGGER,
        LogLibraryMessage, &log_, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        limits.perClientConnections, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemory,
        MHD_OPTION_CONNECTION_TIMEOUT, limits.timeoutSeconds, MHD_OPTION_UNESCAPE_CALLBACK,
        UnescapeAllButZero, nullptr, MHD_OPTION_NOTIFY_COMPLETED, onCompleted, this,
        MHD_OPTION_END);
    if (daemon_ == nullptr)
        throw std::runtime_error("cannot listen on " + limits.address + ":" +
                                 std::to_string(limits.port) +
                                 " (in use, not an address of this machine, or not allowed)");
    // With port 0, this reads back the port actually bound.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info != nullptr ? info->port : limits.port;
}

HttpServer::~HttpServer() {
    if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
}

void HttpServer::StopAccepting() {
    // A second call returns at once; the daemon has already handed over its socket.
    if (daemon_ == nullptr || accepting_ == false) return;
    accepting_ = false;
    // The listening socket is now ours: closed, so that a new connection is refused at once
    // instead of waiting in the queue.
    const MHD_socket listening = MHD_quiesce_daemon(daemon_);
    if (listening != MHD_INVALID_SOCKET) close(listening);
}

unsigned HttpServer::OpenConnections() const {
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    // 0 when the library gives no information.
    return info != nullptr ? info->num_connections : 0;
}
