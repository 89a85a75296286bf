// make-archive: a large archive made quickly, for the benchmark of korvane-archive check.
//
//   make-archive ROOT ROWS_CSV SEGMENTS [DAMAGE_EVERY]
//
// Writes SEGMENTS segment files of station ABC below ROOT, as the writer lays them out: 12
// channels, hourly from 2003-01-01 00:00:00, each 10 samples at 100 per second. Their rows go
// to ROWS_CSV, one line each in the columns of kFileListColumns (LDDATE as text), for a bulk
// load. With DAMAGE_EVERY n, every n-th segment is damaged, by each of five kinds in turn: its
// file missing, its file cut within a sample, its file extended by 25 bytes, its row missing,
// its row twice.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalogue/creator_name.h"
#include "platform/file_io.h"
#include "segment/segment_header.h"
#include "segment/segment_layout.h"
#include "segment/segment_path.h"

namespace {

constexpr const char* kUsage = "usage: make-archive ROOT ROWS_CSV SEGMENTS [DAMAGE_EVERY]\n";
constexpr const char* kStation = "ABC";
const char* const kChannels[] = {"BHZ", "BHN", "BHE", "HHZ", "HHN", "HHE",
                                 "LHZ", "LHN", "LHE", "SHZ", "SHN", "SHE"};
constexpr double kFirstHour = 12053 * 86400.0;  // 2003-01-01 00:00:00
constexpr double kRate = 100;
constexpr int kSamples = 10;

enum class Damage { kNone, kNoFile, kCut, kExtended, kNoRow, kTwoRows };

int Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "make-archive: %s '%s': %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    platform::UniqueFd fd(platform::OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    return fd.Valid() && platform::WriteFull(fd.Get(), bytes.data(), bytes.size()) == 0 &&
           fd.Close() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string root = argv[1];
    const long segments = std::atol(argv[3]);
    const long damageEvery = argc == 5 ? std::atol(argv[4]) : 0;
    if (segments <= 0 || damageEvery < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FILE* rows = std::fopen(argv[2], "w");
    if (rows == nullptr) return Fail("cannot write", argv[2]);

    std::set<std::string> directories;
    const int channels = static_cast<int>(std::size(kChannels));
    for (long i = 0; i < segments; ++i) {
        const char* channel = kChannels[i % channels];
        const double start = kFirstHour + 3600.0 * static_cast<double>(i / channels);
        const SegmentPathParts parts = SegmentPathPartsOf(kStation, channel, start);
        Damage damage = Damage::kNone;
        if (damageEvery > 0 && i % damageEvery == damageEvery - 1)
            damage = static_cast<Damage>(1 + (i / damageEvery) % 5);

        const std::string dir = root + "/" + parts.stationDir + "/" + parts.hourDir;
        if (directories.insert(dir).second) {
            platform::MakeDir(root.c_str());
            platform::MakeDir((root + "/" + parts.stationDir).c_str());
            if (platform::MakeDir(dir.c_str()) != 0 && errno != EEXIST)
                return Fail("cannot make", dir);
        }
        std::string bytes(kSegmentHeaderSize + kSegmentSampleBytes * kSamples, '\0');
        FormatSegmentHeader(bytes.data(), kStation, channel, kRate, start);
        if (damage == Damage::kCut) bytes.resize(bytes.size() - 2);
        if (damage == Damage::kExtended) bytes.append(25, '\0');
        const std::string path = dir + "/" + parts.fileName;
        if (damage != Damage::kNoFile && !WriteFile(path, bytes)) return Fail("cannot write", path);

        const std::string cpath = parts.stationDir + "\\" + parts.hourDir + "\\" + parts.fileName;
        const int copies = damage == Damage::kNoRow ? 0 : damage == Damage::kTwoRows ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            std::fprintf(rows, "%s,%.17g,1,%s,3,%s,%s,2003-06-01 00:00:00,%.17g,%.17g,%d\n",
                         kStation, kRate, cpath.c_str(), channel, kCreatorName, start,
                         kSamples / kRate, kSegmentDataOffset);
        }
    }
    if (std::fclose(rows) != 0) return Fail("cannot write", argv[2]);
    return 0;
}
