#pragma once
// Rows of FILELIST as the filing program writes them, for tests that expect or plant them.

#include <string>

#include "catalogue/creator_name.h"
#include "tests/support/odbc_fixture.h"

namespace testsupport {

// The row a flush writes (gain 1, 32-bit floats, a 512-byte header, this system's creator
// name), its load time left empty: tests compare it with rows whose load time they cleared.
inline CatalogueRow WriterRow(const std::string& sta, const std::string& ch,
                              const std::string& cpath, double sps, double tbegin, double tqty) {
    CatalogueRow row;
    row.sta = sta;
    row.sps = sps;
    row.gain = 1;
    row.cpath = cpath;
    row.datatype = 3;
    row.ch = ch;
    row.creater = kCreatorName;
    row.tbegin = tbegin;
    row.tqty = tqty;
    row.foff = 512;
    return row;
}

// The same row as an earlier run left it in the catalogue, with a load time, of station ABC
// and channel BHZ at 100 samples/s unless told otherwise.
inline CatalogueRow StoredRow(const std::string& cpath, double tbegin, double tqty,
                              double sps = 100, const std::string& sta = "ABC",
                              const std::string& ch = "BHZ",
                              const std::string& creater = kCreatorName) {
    CatalogueRow row = WriterRow(sta, ch, cpath, sps, tbegin, tqty);
    row.creater = creater;
    row.lddate = "2003-02-01 07:15:00";
    return row;
}

}  // namespace testsupport
