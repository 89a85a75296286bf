/*
 * Launches a program as a child process with fork and execv, and collects its standard output and
 * standard error through two pipes. The parent polls both pipes until each reaches end of file,
 * then reaps the child with WaitForChild and reports its exit code or signal. Before exec, the
 * child removes PGPASSWORD and then sets or unsets each ProgramRun::env pair in order.
 * ValidateFdsnAvailabilityJson builds on RunProgram, putting the schema path ahead of the files as
 * arguments.
 */
#include "tests/support/run_program.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

std::string BuiltProgram(const std::string& name) {
    return std::string(KORVANE_BINARY_DIR) + "/" + name;
}

namespace {

// Reads once from a pipe that poll reported ready. End of file, or any error other than an
// interruption, marks the stream closed so the loop stops watching it. An EINTR leaves the stream
// open for the next round.
void DrainInto(int fd, std::string& sink, bool& open) {
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        sink.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        open = false;
    }
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        // Exit codes 125, 126 and 127 tell apart a failed stdin redirect, a failed chdir and a
        // failed execv, since the child cannot throw back into the test.
        if (freopen("/dev/null", "r", stdin) == nullptr) _exit(125);
        // This runs before run.env is applied, so a test can still set PGPASSWORD explicitly
        // through env.
        unsetenv("PGPASSWORD");
        for (const auto& [name, value] : run.env) {
            if (value == kUnset) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(run.program.c_str()));
        for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(run.program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its copies of the write ends. Otherwise a writer would stay open after the
    // child exits, and the reads would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    ProgramResult result;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        // poll ignores a slot whose descriptor is negative, so a stream already at end of file is
        // not watched again.
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                         {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // revents also reports POLLHUP and POLLERR. DrainInto then reads 0 or fails, and the
        // stream is closed.
        if (fds[0].revents != 0) DrainInto(outPipe[0], result.out, outOpen);
        if (fds[1].revents != 0) DrainInto(errPipe[0], result.err, errOpen);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    // Reaping comes only after both pipes are drained, so a child that fills a pipe is never left
    // blocked while the parent waits.
    const ChildEnd end = WaitForChild(child);
    result.exitCode = end.exitCode;
    result.signal = end.signal;
    return result;
}

ChildEnd WaitForChild(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildEnd end;
    // exitCode stays -1 when a signal ended the child, and signal stays 0 after a normal exit.
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

}  // namespace testsupport

namespace testsupport {

ProgramResult ValidateFdsnAvailabilityJson(const std::vector<std::string>& files) {
    const std::string support = std::string(KORVANE_SOURCE_DIR) + "/tests/support/";
    std::vector<std::string> args = {support + "fdsn-availability.schema.json"};
    args.insert(args.end(), files.begin(), files.end());
    return RunProgram({support + "validate-json", args, "", {}});
}

}  // namespace testsupport
