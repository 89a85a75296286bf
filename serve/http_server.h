#pragma once
// The HTTP side of the server, by libmicrohttpd: a thread per connection under a connection
// limit (overall and per client address), a bounded request line, headers and body, a timeout
// for a silent client, and one access-log line per request.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "serve/fdsn_request.h"
#include "serve/response_stream.h"

struct MHD_Daemon;

struct HttpRequest {
    std::string method;        // GET, POST, ...
    std::string path;          // the URL's path, decoded
    QueryArguments arguments;  // the URL's arguments, decoded, in order
    std::string body;          // a POST's body
    std::string client;        // the client's address

    // The path and its arguments as one URL (for the error body and the log).
    std::string Url() const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::string body;                                          // the whole answer, or
    std::unique_ptr<ResponseStream> stream;  // an answer streamed (chunked) from its pipe
};

// Answers a request; called on the connection's thread, so it may wait.
using HttpHandler = std::function<HttpReply(const HttpRequest& request)>;

struct HttpLimits {
    std::string address = "127.0.0.1";  // numeric IPv4 or IPv6 address to listen on
    uint16_t port = 8080;               // 0: a free port
    unsigned maxConnections = 64;
    unsigned perClientConnections = 16;
    size_t connectionMemory = 32 * 1024;  // request line and headers of one connection
    size_t maxBody = 1024 * 1024;         // a POST body's bytes
    unsigned timeoutSeconds = 30;         // silence before a connection is closed
};

// Writes a line on standard error (whole, in one write).
using LogLine = std::function<void(const std::string& line)>;

class HttpServer {
  public:
    // Starts listening. Throws std::runtime_error with the reason when it cannot.
    HttpServer(const HttpLimits& limits, HttpHandler handler, LogLine log);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Closes every connection and waits for their threads.
    ~HttpServer();

    uint16_t Port() const { return port_; }
    // Stops accepting connections; those open go on.
    void StopAccepting();
    // Connections open now.
    unsigned OpenConnections() const;

    struct Context;  // one request's state, from its headers to its log line

  private:
    HttpHandler handler_;
    LogLine log_;
    HttpLimits limits_;
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    bool accepting_ = true;
};
