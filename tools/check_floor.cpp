// check-floor: the least work a check of an archive cannot avoid, timed by the benchmark
// beside korvane-archive check.
//
//   check-floor CONNECT ROOT
//
// Runs one query of all the rows of FILELIST, fetching every row's path, channel, rate, gain,
// data type, start, length and data offset through the driver as check does; then walks the
// directories below ROOT and, for every regular file, takes its status, opens it, reads its
// first 512 bytes and closes it. Prints the rows and files seen.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/database.h"
#include "platform/file_io.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"

namespace {

long gFiles = 0;
bool gFailed = false;

int VisitFile(const char* path, const struct stat* status, int type, struct FTW*) {
    if (type != FTW_F || !S_ISREG(status->st_mode)) return 0;
    platform::UniqueFd fd(platform::OpenFile(path, O_RDONLY | O_NOFOLLOW));
    char head[512];
    if (!fd.Valid() || platform::ReadFull(fd.Get(), head, sizeof head) < 0) gFailed = true;
    ++gFiles;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: check-floor CONNECT ROOT\n", stderr);
        return 2;
    }
    CDatabase database;
    std::string error;
    try {
        if (!database.OpenEx(argv[1])) throw CDBException("cannot connect");
    } catch (const CDBException& failure) {
        std::fprintf(stderr, "check-floor: %s\n", failure.m_strError.c_str());
        return 1;
    }
    platform::PreparedStatement statement = database.Prepare(
        "SELECT CPATH, CH, SPS, GAIN, DATATYPE, TBEGIN, TQTY, FOFF FROM FILELIST", &error);
    if (!statement || !platform::Succeeded(statement.Execute())) {
        std::fprintf(stderr, "check-floor: the query failed: %s\n", error.c_str());
        return 1;
    }
    long rows = 0;
    std::string text;
    double number = 0;
    bool isNull = false;
    while (platform::Succeeded(SQLFetch(statement.Get()))) {
        for (SQLUSMALLINT column = 1; column <= 8; ++column) {
            const SQLRETURN rc =
                column <= 2 ? platform::GetTextData(statement.Get(), column, &text, &isNull)
                            : platform::GetDoubleData(statement.Get(), column, &number, &isNull);
            if (!platform::Succeeded(rc)) gFailed = true;
        }
        ++rows;
    }
    if (nftw(argv[2], VisitFile, 64, FTW_PHYS) != 0) {
        std::perror("check-floor: walk");
        return 1;
    }
    std::printf("%ld rows, %ld files\n", rows, gFiles);
    return gFailed ? 1 : 0;
}
