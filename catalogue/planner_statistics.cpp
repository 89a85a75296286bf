/*
 * Runs ANALYZE on FILELIST only when the server is PostgreSQL and the staleness query returns a
 * row. Each step that fails to run throws CatalogueError.
 */
#include "catalogue/planner_statistics.h"

#include "catalogue/data_source_kind.h"
#include "catalogue/filelist_statements.h"
#include "catalogue/query_columns.h"
#include "platform/odbc_handle.h"
#include "platform/recordset.h"

bool RefreshPlannerStatistics(CDatabase& database) {
    if (!IsPostgreSql(database)) return false;
    {
        platform::PreparedStatement stale = RunQuery(database, kSelectFileListStatisticsStale, {});
        // The staleness statement's scope ends with this block, before ANALYZE is prepared.
        if (!FetchRow(stale.Get())) return false;
    }
    std::string error;
    platform::PreparedStatement analyze = database.Prepare(kAnalyzeFileList, &error);
    if (!analyze) throw CatalogueError{error};
    const SQLRETURN rc = analyze.Execute({});
    // ANALYZE returns no rows, so SQL_NO_DATA counts as success.
    if (!platform::Succeeded(rc) && rc != SQL_NO_DATA)
        throw CatalogueError{platform::DiagnosticText(SQL_HANDLE_STMT, analyze.Get())};
    return true;
}
