/*
 * Maps each FindingKind to the word that begins its report line and names its count in a summary.
 */
#include "check/finding.h"

const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::kMissing:
            return "missing";
        case FindingKind::kShort:
            return "short";
        case FindingKind::kLong:
            return "long";
        case FindingKind::kRagged:
            return "ragged";
        case FindingKind::kHeader:
            return "header";
        case FindingKind::kOrphan:
            return "orphan";
        case FindingKind::kDuplicate:
            return "duplicate";
        case FindingKind::kOutside:
            return "outside";
        case FindingKind::kOverlap:
            return "overlap";
    }
    // Reached only by a value outside the enumerators, since every listed kind returns above.
    return "?";
}
