/*
 * Builds a recorder file in three parts, from a RecordingPlan: a fixed header, one descriptor per
 * channel, then frames of interleaved little-endian samples. Header and descriptor fields are laid
 * into zero-filled strings through Put, which cuts each write to its area. Samples come from the
 * plan's sample function or from a seeded sine-plus-noise waveform, and are clamped to 16 or 32
 * bits. WriteRecording streams the frames in pieces of about a mebibyte, so memory stays bounded
 * whatever the frame count, and FileLength gives the length it produces.
 */
#include "tools/recording_writer.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/file_io.h"
#include "recorder/recorder_format.h"

namespace recwriter {
namespace {

// Frames are generated into a buffer of about this size and written piece by piece.
constexpr size_t kPieceBytes = 1 << 20;

int SampleBytes(const RecordingPlan& plan) {
    // Any bits value other than 16 gives 4-byte samples.
    return plan.bits == 16 ? 2 : 4;
}

// A well-mixed 64-bit value from the seed, frame and channel (splitmix64 finaliser).
uint64_t Mix(uint64_t seed, int64_t frame, int channel) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ULL +
                 static_cast<uint64_t>(frame) * 0xBF58476D1CE4E5B9ULL +
                 static_cast<uint64_t>(channel) * 0x94D049BB133111EBULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double WaveformValue(const RecordingPlan& plan, int64_t frame, int channel) {
    const Waveform& w = plan.waveform;
    // With sampleInterval 0.01, frame 50 falls at t = 0.5 s, and channel c adds c radians to the
    // phase.
    const double t = static_cast<double>(frame) * plan.sampleInterval;
    // The top 53 bits of the mixed value, scaled by 2^-53, give a uniform value in [0, 1), so 2 *
    // unit - 1 spans [-1, 1) and the noise term stays within plus or minus noise.
    const double unit = static_cast<double>(Mix(w.seed, frame, channel) >> 11) * 0x1p-53;  // [0, 1)
    return w.amplitude * std::sin(2 * std::numbers::pi * w.frequency * t + channel) +
           w.noise * (2 * unit - 1);
}

int64_t Clamp(double value, int sampleBytes) {
    const double low = sampleBytes == 2 ? -32768.0 : -2147483648.0;
    const double high = sampleBytes == 2 ? 32767.0 : 2147483647.0;
    // NaN gives 0; any other value is rounded with halves away from zero and then clamped, so with
    // 2-byte samples 40000.4 gives 32767 and -2.5 gives -3.
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(std::clamp(std::round(value), low, high));
}

void Put(std::string& area, size_t offset, const std::string& bytes) {
    // Bytes past the end of the area are cut, and an offset at or past the end writes nothing, so
    // neither a patch nor an overlong field can grow the header or a descriptor.
    if (offset >= area.size()) return;
    const size_t n = std::min(bytes.size(), area.size() - offset);
    area.replace(offset, n, bytes, 0, n);
}

std::string Little16(int16_t value) {
    uint8_t b[2];
    PutLE16(b, value);
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

std::string LittleDouble(double value) {
    uint8_t b[8];
    PutLEDouble(b, value);
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// Fills `out` with frames [first, first + count).
void EncodeFrames(const RecordingPlan& plan, int64_t first, int64_t count,
                  std::vector<uint8_t>& out) {
    const int width = SampleBytes(plan);
    const int nch = static_cast<int>(plan.channels.size());
    // The buffer is reused between pieces; the last, shorter piece shrinks it to exactly its own
    // frames.
    out.resize(static_cast<size_t>(count) * static_cast<size_t>(nch) * static_cast<size_t>(width));
    uint8_t* p = out.data();
    for (int64_t f = first; f < first + count; ++f) {
        // Samples are interleaved: every channel of one frame comes before the next frame, and p
        // moves one sample width each step.
        for (int c = 0; c < nch; ++c, p += width) {
            const int64_t value = SampleValue(plan, f, c);
            if (width == 2) {
                PutLE16(p, static_cast<int16_t>(value));
            } else {
                PutLE32(p, static_cast<int32_t>(value));
            }
        }
    }
}

std::string Failure(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

}  // namespace

RawPatch PatchInt16(size_t offset, int16_t value) {
    return RawPatch{offset, Little16(value)};
}
RawPatch PatchDouble(size_t offset, double value) {
    return RawPatch{offset, LittleDouble(value)};
}

std::string HeaderBytes(const RecordingPlan& plan) {
    std::string header(kHeaderSize, '\0');
    Put(header, kHeaderNch, Little16(static_cast<int16_t>(plan.channels.size())));
    Put(header, kHeaderAdcVersion, Little16(static_cast<int16_t>(plan.adcVersion)));
    Put(header, kHeaderDay, Little16(static_cast<int16_t>(plan.day)));
    Put(header, kHeaderMonth, Little16(static_cast<int16_t>(plan.month)));
    Put(header, kHeaderYear, Little16(static_cast<int16_t>(plan.year)));
    Put(header, kHeaderSampleFormat, Little16(static_cast<int16_t>(plan.bits)));
    Put(header, kHeaderStation, plan.station.substr(0, kHeaderStationSize));
    // The doubles share bytes with the end of the station field and are written last.
    Put(header, kHeaderSampleInterval, LittleDouble(plan.sampleInterval));
    Put(header, kHeaderFirstSampleTime, LittleDouble(plan.timeOfDay));
    for (const RawPatch& patch : plan.patches) Put(header, patch.offset, patch.bytes);
    return header;
}

std::string DescriptorBytes(const RecordingPlan& plan, size_t n) {
    std::string descriptor(kDescriptorSize, '\0');
    std::string name = plan.channels[n].name.substr(0, kDescriptorNameSize);
    // A long name is cut to the field size, and a short one is padded with spaces rather than
    // zeros.
    name.resize(kDescriptorNameSize, ' ');
    Put(descriptor, kDescriptorName, name);
    Put(descriptor, kDescriptorCalibFactor, LittleDouble(plan.channels[n].calibFactor));
    Put(descriptor, kDescriptorCalibFrequency, LittleDouble(plan.channels[n].calibFrequency));
    return descriptor;
}

int64_t SampleValue(const RecordingPlan& plan, int64_t frame, int channel) {
    // A sample function, when set, takes precedence over the waveform; both values go through the
    // same clamp.
    const double value = plan.samples ? static_cast<double>(plan.samples(frame, channel))
                                      : WaveformValue(plan, frame, channel);
    return Clamp(value, SampleBytes(plan));
}

int64_t FileLength(const RecordingPlan& plan) {
    const auto nch = static_cast<int64_t>(plan.channels.size());
    // For the default plan (three channels, 100 frames, 16 bits), with a 120-byte header and
    // 72-byte descriptors, this is 120 + 216 + 600 = 936 bytes.
    return static_cast<int64_t>(kHeaderSize) + static_cast<int64_t>(kDescriptorSize) * nch +
           plan.frames * nch * SampleBytes(plan) + plan.extraBytes;
}

std::string WriteRecording(const std::string& path, const RecordingPlan& plan) {
    platform::UniqueFd fd(platform::OpenFile(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC));
    if (!fd.Valid()) return Failure("cannot create", path, errno);

    std::string head = HeaderBytes(plan);
    // The header and every descriptor go out together in one write before any frame.
    for (size_t n = 0; n < plan.channels.size(); ++n) head += DescriptorBytes(plan, n);
    if (platform::WriteFull(fd.Get(), head.data(), head.size()) != 0)
        return Failure("cannot write", path, errno);

    const size_t frameBytes =
        std::max<size_t>(1, plan.channels.size() * static_cast<size_t>(SampleBytes(plan)));
    const auto framesPerPiece = static_cast<int64_t>(std::max<size_t>(1, kPieceBytes / frameBytes));
    std::vector<uint8_t> piece;
    for (int64_t first = 0; first < plan.frames; first += framesPerPiece) {
        EncodeFrames(plan, first, std::min(framesPerPiece, plan.frames - first), piece);
        if (platform::WriteFull(fd.Get(), piece.data(), piece.size()) != 0) {
            return Failure("cannot write", path, errno);
        }
    }
    for (int64_t left = plan.extraBytes; left > 0;) {
        // Trailing zero bytes are also written in pieces of at most kPieceBytes.
        piece.assign(static_cast<size_t>(std::min<int64_t>(left, kPieceBytes)), 0);
        if (platform::WriteFull(fd.Get(), piece.data(), piece.size()) != 0) {
            return Failure("cannot write", path, errno);
        }
        left -= static_cast<int64_t>(piece.size());
    }
    // The close result is checked because a write error can first be reported when the file is
    // closed.
    if (fd.Close() != 0) return Failure("cannot close", path, errno);
    return {};
}

}  // namespace recwriter
