#include "extract/miniseed_packer.h"

#include <libmseed.h>

#include <algorithm>
#include <cstring>

static_assert(HPTMODULUS == 1000000, "libmseed times are expected in microseconds");

namespace {

// The fixed section of the data header, then blockettes 1000 and 1001 (4 bytes of type and
// link, 4 of data each); the samples follow at once.
constexpr int kFixedHeaderBytes = 48;
constexpr int kBlocketteBytes = 8;
constexpr int kHeaderBytes = kFixedHeaderBytes + 2 * kBlocketteBytes;
constexpr flag kBigEndian = 1;

// What libmseed last reported, for the failure text (it reports through a global logger).
std::string gLibraryMessage;

void KeepLibraryMessage(char* message) {
    gLibraryMessage = message;
    while (!gLibraryMessage.empty() && gLibraryMessage.back() == '\n') gLibraryMessage.pop_back();
}

// Called by libmseed for each finished record.
void AppendRecord(char* record, int length, void* out) {
    auto* bytes = static_cast<std::vector<char>*>(out);
    bytes->insert(bytes->end(), record, record + length);
}

void CopyCode(char (&field)[11], const std::string& code) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, code.data(), std::min(code.size(), sizeof field - 1));
}

}  // namespace

MiniseedPacker::MiniseedPacker(const SeedCodes& codes, int recordLength)
    : template_(msr_init(nullptr)),
      samplesPerRecord_((recordLength - kHeaderBytes) / static_cast<int>(sizeof(float))) {
    if (template_ == nullptr) throw PackingFailure{"cannot allocate a record"};
    ms_loginit(KeepLibraryMessage, nullptr, KeepLibraryMessage, nullptr);
    CopyCode(template_->network, codes.network);
    CopyCode(template_->station, codes.station);
    CopyCode(template_->location, codes.location);
    CopyCode(template_->channel, codes.channel);
    template_->dataquality = 'D';
    template_->reclen = recordLength;
    template_->encoding = DE_FLOAT32;
    template_->byteorder = kBigEndian;
    template_->sampletype = 'f';
    // Blockette 1000 first (libmseed fills in its values), then 1001, whose microsecond
    // offset libmseed sets from each record's start time.
    blkt_1000_s blockette1000{};
    blkt_1001_s blockette1001{};
    if (msr_addblockette(template_, reinterpret_cast<char*>(&blockette1000), sizeof blockette1000,
                         1000, 0) == nullptr ||
        msr_addblockette(template_, reinterpret_cast<char*>(&blockette1001), sizeof blockette1001,
                         1001, 0) == nullptr) {
        msr_free(&template_);
        throw PackingFailure{"cannot add blockettes 1000 and 1001"};
    }
}

MiniseedPacker::~MiniseedPacker() {
    template_->datasamples = nullptr;  // the samples were only lent
    msr_free(&template_);
}

void MiniseedPacker::PackRecord(int64_t startUs, double sps, const float* samples, int count,
                                std::vector<char>* out) {
    template_->starttime = startUs;
    template_->samprate = sps;
    // libmseed reads the samples only (byte-swapped into its own record buffer).
    template_->datasamples = const_cast<float*>(samples);
    template_->numsamples = count;
    gLibraryMessage.clear();
    int64_t packed = 0;
    // Flushing packs the samples given even when they do not fill the record; given at most
    // one record's worth, exactly one record comes out, with exactly the start time given.
    const int records = msr_pack(template_, AppendRecord, out, &packed, 1, 0);
    template_->datasamples = nullptr;
    if (records != 1 || packed != count) {
        throw PackingFailure{gLibraryMessage.empty()
                                 ? "libmseed packed " + std::to_string(packed) + " of " +
                                       std::to_string(count) + " samples into " +
                                       std::to_string(records) + " records"
                                 : gLibraryMessage};
    }
}
