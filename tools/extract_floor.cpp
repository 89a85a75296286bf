// extract-floor: the least work an extraction cannot avoid, timed by the benchmark beside it.
//
//   extract-floor OUTPUT BYTES INPUT...
//
// Reads every INPUT file whole, in pieces of 256 KiB (as extract reads a segment's samples), and
// writes BYTES bytes to OUTPUT (created or cut to nothing) in writes of 1 MiB (as extract writes
// its records), taken from the data read. The output is closed and checked, never synced, as
// extract leaves its file.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

namespace {

constexpr size_t kReadBytes = 256 * 1024;
constexpr size_t kWriteBytes = 1024 * 1024;

int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "extract-floor: %s '%s': %s\n", what, path, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long long total = argc >= 4 ? std::strtoll(argv[2], &end, 10) : -1;
    if (argc < 4 || *end != '\0' || total < 0) {
        std::fputs("usage: extract-floor OUTPUT BYTES INPUT...\n", stderr);
        return 2;
    }
    const char* outputPath = argv[1];
    platform::UniqueFd output(platform::OpenFile(outputPath, O_WRONLY | O_CREAT | O_TRUNC));
    if (!output.Valid()) return Fail("cannot create", outputPath);

    // Bytes read gather in `pending` and leave it a megabyte at a time.
    std::vector<char> pending(kWriteBytes + kReadBytes);
    size_t filled = 0;
    long long left = total;
    auto writeOut = [&](size_t bytes) {
        const size_t n =
            static_cast<size_t>(std::min<long long>(left, static_cast<long long>(bytes)));
        if (platform::WriteFull(output.Get(), pending.data(), n) != 0) return false;
        left -= static_cast<long long>(n);
        return true;
    };
    for (int i = 3; i < argc; ++i) {
        platform::UniqueFd input(platform::OpenFile(argv[i], O_RDONLY));
        if (!input.Valid()) return Fail("cannot open", argv[i]);
        for (;;) {
            const ssize_t got =
                platform::ReadFull(input.Get(), pending.data() + filled, kReadBytes);
            if (got < 0) return Fail("cannot read", argv[i]);
            filled += static_cast<size_t>(got);
            if (filled >= kWriteBytes) {
                if (!writeOut(kWriteBytes)) return Fail("cannot write", outputPath);
                filled -= kWriteBytes;
                std::memmove(pending.data(), pending.data() + kWriteBytes, filled);
            }
            if (static_cast<size_t>(got) < kReadBytes) break;
        }
    }
    // The rest, and what the output has beyond the input (records carry headers), from the
    // data read.
    while (left > 0) {
        if (!writeOut(kWriteBytes)) return Fail("cannot write", outputPath);
    }
    if (output.Close() != 0) return Fail("cannot close", outputPath);
    return 0;
}
