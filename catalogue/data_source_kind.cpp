/*
 * Asks the driver for the DBMS name without running a statement; a failed request counts as not
 * PostgreSQL.
 */
#include "catalogue/data_source_kind.h"

#include <cstring>

bool IsPostgreSql(CDatabase& database) {
    SQLCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(database.Handle(), SQL_DBMS_NAME, name, sizeof name, &length)))
        return false;
    return std::strstr(reinterpret_cast<const char*>(name), "PostgreSQL") != nullptr;
}
