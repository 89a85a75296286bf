#pragma once
// One step of a repair, as the judgement of a path plans it and the repair carries it out.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "catalogue/segment_row_values.h"

struct RepairStep {
    enum class Kind {
        kDeleteRows,   // every row of the path (of the creator and station)
        kReplaceRows,  // every row of the path by `row`, in one transaction
        kSetLength,    // TQTY of the rows of the path becomes `tqty`
        kAddRow,       // `row`, unless some row has the path meanwhile
        kCutFile,      // the file cut to `length` bytes
        kRemoveFile,   // the file removed
    };
    Kind kind = Kind::kDeleteRows;
    std::string action;    // what is printed once it is done
    SegmentRowValues row;  // its creator is the repair's
    double tqty = 0;
    int64_t length = 0;
};
