#pragma once
// Which data source a connection reaches, where a statement must be written for it.

#include "platform/database.h"

// True when `database` (open) is a PostgreSQL server, by the name its driver reports.
bool IsPostgreSql(CDatabase& database);
