#pragma once
// What a check finds: one kind of disagreement between the catalogue and the disk, with what
// disagrees, and whether the repair sets it right.

#include <array>
#include <string>

enum class FindingKind {
    kMissing,    // a row whose file does not exist or cannot be opened
    kShort,      // a file shorter than its row claims
    kLong,       // a file longer than its row claims
    kRagged,     // a file whose length after the header is not a whole number of samples
    kHeader,     // a header that cannot be read or disagrees with its row
    kOrphan,     // a segment file of the station without a row
    kDuplicate,  // several rows with one path
    kOutside,    // a row whose path is absolute or climbs out of the data root
    kOverlap,    // a row whose span overlaps an earlier row's of the same channel
};

// Every kind, in the order summaries count them.
inline constexpr std::array kFindingKinds = {
    FindingKind::kMissing,   FindingKind::kShort,   FindingKind::kLong,
    FindingKind::kRagged,    FindingKind::kHeader,  FindingKind::kOrphan,
    FindingKind::kDuplicate, FindingKind::kOutside, FindingKind::kOverlap,
};

// The word that names `kind` in the output: "missing", "short", ...
const char* FindingKindName(FindingKind kind);

struct Finding {
    FindingKind kind;
    std::string detail;       // the lengths, the fields that differ, the reason
    bool repairable = false;  // the repair's steps for its path set it right
};
