#pragma once
// The judgement of one catalogue path: what disagrees between its rows and its file, and the
// steps that set it right, in an order that never lets a row claim data that is not on disk:
// rows claim less before a file loses bytes, and a row claims more only of bytes that are
// there. Pure: it reads nothing and changes nothing.

#include <string>
#include <vector>

#include "catalogue/station_rows.h"
#include "check/file_facts.h"
#include "check/finding.h"
#include "check/repair_step.h"

struct PathVerdict {
    std::string cpath;  // as the rows have it; for an orphan, the path its row gets
    std::vector<Finding> findings;
    std::vector<RepairStep> steps;  // in the order to carry them out
    FileIdentity file;              // the file judged, which file steps change
};

// The rows of `station` that have the path `cpath` (one or more, oldest first) against what
// `file` says of the file they name. With `mayDeleteMissing` false, the rows of a file that
// does not exist are kept (the station's directory is missing as a whole).
PathVerdict JudgeRows(const std::string& station, const std::string& cpath,
                      const std::vector<StationRow>& rows, const FileFacts& file,
                      bool mayDeleteMissing);

// A segment file of `station` that no row names, at `cpath`, as `file` describes it. Nothing
// is found for a file that has gone or is no regular file any more.
PathVerdict JudgeOrphan(const std::string& station, const std::string& cpath,
                        const FileFacts& file);

// The step that deletes the `count` rows of a path.
RepairStep DeleteRowsStep(size_t count);
// The step that removes a file of `size` bytes, for the reason `why`.
RepairStep RemoveFileStep(int64_t size, const std::string& why);
