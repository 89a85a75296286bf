#pragma once
// One step of a repair, as the judgement of a path plans it and the repair carries it out.

#include <sys/types.h>

#include <cstdint>
#include <string>

// A row as a repair writes it (CREATER is the check's, LDDATE the time of the write).
struct NewRow {
    std::string station;
    std::string channel;
    std::string cpath;
    double sps = 0;
    int32_t gain = 0;
    int32_t datatype = 0;
    double tbegin = 0;
    double tqty = 0;
    int32_t foff = 0;

    friend bool operator==(const NewRow&, const NewRow&) = default;
};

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
    std::string action;  // what is printed once it is done
    NewRow row;
    double tqty = 0;
    int64_t length = 0;

    friend bool operator==(const RepairStep&, const RepairStep&) = default;
};
