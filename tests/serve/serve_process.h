#pragma once
// A running `korvane-archive serve` for the tests, on a free loopback port, and two clients:
// curl for whole answers, and a bare socket for a client that reads slowly or goes away.

#include <string>
#include <vector>

namespace testsupport {

class ServeProcess {
  public:
    // Starts the built korvane-archive with "serve --listen 127.0.0.1:0" and `args`, in
    // `folder`, and waits for its start-up line. A failure to start fails the test (Port() 0).
    ServeProcess(const std::string& folder, const std::vector<std::string>& args);
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;
    // Stops it (SIGTERM) if still running.
    ~ServeProcess();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    // Everything it wrote to standard error so far.
    std::string Log() const;
    // Waits until the log holds `text` (at most `seconds`); true when it does.
    bool WaitForLog(const std::string& text, double seconds = 10) const;
    // Sends SIGTERM and waits for the end; the exit status, or -1 when it did not exit.
    int Terminate();
    void Signal(int signal) const;

  private:
    static inline int started_ = 0;  // servers started by this process, naming their logs
    int pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

struct HttpAnswer {
    int status = 0;
    std::string contentType;
    std::string body;
    int curlExit = 0;  // 18: the response ended before its end (a chunked answer cut)
};

// GET `url`, or POST `body` to it when given, with curl.
HttpAnswer Fetch(const std::string& url, const std::string* body = nullptr);

// A client on a bare socket that reads when the test says, with a small receive buffer unless
// told otherwise, so that the server meets its pace.
class SlowClient {
  public:
    // Connects to 127.0.0.1:`port` and sends "GET `target`"; `receiveBuffer` bytes of socket
    // buffer (0: the system's own, which grows as the data comes).
    SlowClient(int port, const std::string& target, int receiveBuffer = 4096);
    // Connects and sends nothing (yet).
    explicit SlowClient(int port);
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;
    ~SlowClient();
    // Sends `bytes` as they stand (false when they could not all be sent).
    bool Send(const std::string& bytes);
    // Reads up to `bytes` (fewer at the end); what was read.
    std::string Read(size_t bytes);
    // Reads to the end of the connection.
    std::string ReadAll();
    void Close();

  private:
    void Connect(int port, int receiveBuffer);

    int fd_ = -1;
};

// True when a raw HTTP/1.1 chunked answer ends with its last chunk (it was not cut).
bool EndsWithLastChunk(const std::string& raw);

}  // namespace testsupport
