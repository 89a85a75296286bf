#pragma once
// The archive writer's row operations on FILELIST, as functions over an open connection, each
// with one statement of catalogue/filelist_statements.h (a write through CFileList with two:
// its selection, then its change). Each says what it changed, so that the writer can keep its
// station totals in step; none prints.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/file_list.h"
#include "catalogue/segment_row_values.h"
#include "catalogue/stored_size.h"
#include "platform/database.h"

// The row a selection found, with its record set still on it, so that a change of that very
// row needs no second selection. Move-only; empty when nothing was found.
class FoundSegment {
  public:
    FoundSegment() = default;
    explicit FoundSegment(std::unique_ptr<CFileList> record) : record_(std::move(record)) {}

    explicit operator bool() const { return record_ != nullptr; }
    const CFileList& Row() const { return *record_; }
    CFileList& Record() { return *record_; }

  private:
    std::unique_ptr<CFileList> record_;
};

// What a write did to the rows of its path, as the station totals see it: the contribution
// of the row it replaced or rewrote (none when the path had no row) and of the row written.
struct RowChange {
    std::optional<RowContribution> before;
    RowContribution after;
};

// The first row of `creator`, `sta` and `ch` that ends at or after `from`, in the order of
// kSelectSegmentsEndingFrom; empty when there is none. Throws CDBException.
FoundSegment SelectFirstSegmentEndingFrom(CDatabase* database, const std::string& creator,
                                          const std::string& sta, const std::string& ch,
                                          double from);

// The first row of `cpath`, with its record set on it; empty when the path has none. Throws
// CDBException.
FoundSegment SelectFirstRowOfPath(CDatabase* database, const std::string& cpath);

// Adds the row `found` was on again, as it was read (its load time included), after it was
// deleted. Returns its contribution. Throws CDBException.
RowContribution ReinsertRow(FoundSegment& found);

// The row of values.cpath that a write with `values` has just left, as a record a later
// RewriteFoundRow edits without selecting it first. Runs no statement.
FoundSegment WrittenRow(CDatabase* database, const SegmentRowValues& values);

// Rewrites the row `found` is on with `values`. Throws CDBException (the row is then as it was
// or gone).
RowChange RewriteFoundRow(FoundSegment& found, const SegmentRowValues& values);

// Rewrites the first row of values.cpath with `values`, adding one when the path has none.
// Throws CDBException.
RowChange WriteRowOfPath(CDatabase* database, const SegmentRowValues& values);

// Deletes the first row of values.cpath, if there is one, then adds a row of `values`. Throws
// CDBException (the deleted row may be gone then).
RowChange ReplaceRowOfPath(CDatabase* database, const SegmentRowValues& values);

// Deletes every row of `cpath`: true on success, also when no row had it.
bool DeleteRowsOfPath(CDatabase* database, const std::string& cpath);

// The sum of the stored sizes of the rows of `creator` and `sta` as the catalogue computes it
// (0 for no rows), or nothing when the query failed.
std::optional<double> SelectStationSum(CDatabase* database, const std::string& creator,
                                       const std::string& sta);

// One of a station's oldest rows, with what it takes to delete it or put it back.
struct OldSegment {
    std::string cpath;  // catalogue path, as stored, read whole
    double sps = 0;
    double tqty = 0;
    std::string ch;
    double tbegin = 0;
    int32_t gain = 0;
    int32_t datatype = 0;
};

// The first `limit` rows of `creator` and `sta` in the order of kSelectOldestSegments; none
// when the query fails, those read so far when reading a row fails. *failed tells of either.
std::vector<OldSegment> SelectOldestSegments(CDatabase* database, const std::string& creator,
                                             const std::string& sta, size_t limit, bool* failed);
