/*
 * Runs the built archive program as an HTTP server child process for the tests, and talks to it.
 * The constructor forks and execs the server on port 0 of the loopback address, with standard
 * error sent to a log file for that server. It then polls that log for the start-up line and
 * parses the real port from it, and Url relies on that port. Fetch drives curl for whole answers.
 * SlowClient holds one raw socket whose reads the test paces, and EndsWithLastChunk checks whether
 * such a raw chunked answer is complete.
 */
#include "tests/serve/serve_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

ServeProcess::ServeProcess(const std::string& folder, const std::vector<std::string>& args)
    : logPath_(folder + "/serve-" + std::to_string(++started_) + ".log") {
    std::vector<std::string> all = {BuiltProgram("korvane-archive"), "serve", "--listen",
                                    "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = fork();
    // In the child, standard input and output go to /dev/null, so the log holds only what the
    // server writes to standard error.
    if (pid_ == 0) {
        const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(log, STDERR_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        // A failed chdir or execv exits with 127. The start-up line never appears, and the parent
        // reports the failure after WaitForLog's 10 s.
        if (chdir(folder.c_str()) != 0) _exit(127);
        unsetenv("PGPASSWORD");
        std::vector<char*> argv;
        // The pointers point into the child's copy of `all`, which outlives execv's use of them.
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (!WaitForLog("listening on http://127.0.0.1:")) {
        ADD_FAILURE() << "the server did not start:\n" << Log();
        return;
    }
    std::smatch match;
    const std::string log = Log();
    if (std::regex_search(log, match, std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)/")))
        port_ = std::stoi(match[1]);
}

ServeProcess::~ServeProcess() {
    // Terminate sets pid_ to -1, so a server already stopped is not signalled again.
    if (pid_ > 0) Terminate();
}

std::string ServeProcess::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string ServeProcess::Log() const {
    return ReadFileBytes(logPath_);
}

bool ServeProcess::WaitForLog(const std::string& text, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline counts text written during the final sleep, and with
    // seconds 0 it is the only look.
    return Log().find(text) != std::string::npos;
}

void ServeProcess::Signal(int signal) const {
    if (pid_ > 0) kill(pid_, signal);
}

int ServeProcess::Terminate() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // The grace period is 5 s; a server that outlives it much is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // A server killed here has not exited normally, so Terminate returns -1 for it.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HttpAnswer Fetch(const std::string& url, const std::string* body) {
    TempDir dir;
    // A server that hangs fails the test instead of holding it.
    std::vector<std::string> args = {
        "-s", "--max-time", "60", "-o", dir.File("body"), "-w", "%{http_code} %{content_type}"};
    if (body != nullptr) {
        dir.Write("post", *body);
        args.insert(args.end(), {"--data-binary", "@" + dir.File("post")});
    }
    args.push_back(url);
    const ProgramResult result = RunProgram({"/usr/bin/curl", args, "", {}});
    HttpAnswer answer;
    answer.curlExit = result.exitCode;
    const size_t blank = result.out.find(' ');
    // When no answer came, curl writes "000" for the code, which makes status 0.
    answer.status = std::atoi(result.out.substr(0, blank).c_str());
    if (blank != std::string::npos) answer.contentType = result.out.substr(blank + 1);
    answer.body = ReadFileBytes(dir.File("body"));
    return answer;
}

SlowClient::SlowClient(int port, const std::string& target, int receiveBuffer) {
    Connect(port, receiveBuffer);
    // Connect closes the socket when it fails, so nothing is sent after a failed connect.
    if (fd_ >= 0 &&
        !Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
        ADD_FAILURE() << "cannot send the request";
}

SlowClient::SlowClient(int port) {
    Connect(port, 0);
}

void SlowClient::Connect(int port, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // A small receive buffer makes the server's writes block until the test reads.
    if (receiveBuffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to port " << port;
        Close();
    }
}

bool SlowClient::Send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead
        // of a SIGPIPE that would end the test.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return sent == bytes.size();
}

SlowClient::~SlowClient() {
    Close();
}

std::string SlowClient::Read(size_t bytes) {
    std::string data(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fd_, data.data() + got, bytes - got);
        // End of stream, an error, or a closed fd_ ends the loop early. The string is cut to what
        // arrived.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return data;
}

std::string SlowClient::ReadAll() {
    std::string all, piece;
    while (!(piece = Read(65536)).empty()) all += piece;
    return all;
}

void SlowClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool EndsWithLastChunk(const std::string& raw) {
    // The CRLF that closes the last data chunk, then the zero-size chunk and the final blank line.
    const std::string last = "\r\n0\r\n\r\n";
    return raw.size() >= last.size() &&
           raw.compare(raw.size() - last.size(), last.size(), last) == 0;
}

}  // namespace testsupport
