#include "catalogue/double_read_back.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstring>

DoubleReadBack DoubleReadBack::Of(CDatabase* database) {
    DoubleReadBack readBack;
    if (database == nullptr || !database->IsOpen()) return readBack;
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (SQLGetInfo(database->Handle(), SQL_DBMS_NAME, name, sizeof name, &length) == SQL_SUCCESS)
        readBack.fifteenDigits_ = strcasecmp(name, "SQLite") == 0;
    return readBack;
}

double DoubleReadBack::operator()(double value) const {
    if (!fifteenDigits_ || !std::isfinite(value)) return value;
    // The SQLite driver fetches a REAL as the text SQLite itself makes of it ("%!.15g" in
    // SQLite's own printf, which rounds otherwise than the C library's in places) and reads
    // that back as a number.
    char text[64];
    sqlite3_snprintf(sizeof text, text, "%!.15g", value);
    double read = value;
    std::from_chars(text, text + std::strlen(text), read);
    return read;
}
