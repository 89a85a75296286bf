#pragma once
// The planner's statistics of FILELIST: a PostgreSQL server that has none (a table filled in
// bulk and not analyzed since) plans a repair's statements by path blind, and a repair of many
// paths then takes many times as long.

#include "platform/database.h"

// On PostgreSQL, gathers the statistics of FILELIST when they are missing or far behind its
// rows (kSelectFileListStatisticsStale); nothing on other data sources. Returns true when it
// gathered them. Throws CatalogueError (ANALYZE needs the table's owner).
bool RefreshPlannerStatistics(CDatabase& database);
