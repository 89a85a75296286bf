#pragma once
// What a double written into FILELIST reads back as through the connection's driver: the
// PostgreSQL driver gives it exactly; the SQLite driver passes it through SQLite's text of 15
// significant digits. A writer that keeps a row between its writes decides, as a fresh read
// of the row would, on the values as they read back.

#include "platform/database.h"

class DoubleReadBack {
  public:
    // Exact, as a data source without such a loss reads.
    DoubleReadBack() = default;
    // The read-back of the data source `database` is connected to, as its driver names it
    // (asked of the driver, no statement is run).
    static DoubleReadBack Of(CDatabase* database);

    // `value` as a read of it from the catalogue gives it.
    double operator()(double value) const;

  private:
    bool fifteenDigits_ = false;
};
