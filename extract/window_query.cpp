/*
 * Runs the window query with the creator, station, channel and window bounds in seconds, then
 * reads each fetched row's columns by position into a WindowRow.
 */
#include "extract/window_query.h"

#include "catalogue/filelist_statements.h"

WindowRows::WindowRows(CDatabase& database, const std::string& creator, const std::string& station,
                       const std::string& channel, double fromSeconds, double toSeconds)
    : statement_(RunQuery(database, kSelectWindowRows,
                          {creator, station, channel, fromSeconds, toSeconds})) {}

bool WindowRows::Next(WindowRow* row) {
    const SQLHSTMT statement = statement_.Get();
    if (!FetchRow(statement)) return false;
    // These column numbers follow the query's select list, so reordering that list means
    // renumbering here.
    row->cpath = TextColumn(statement, 1);
    row->tbeginSecond = NumberColumn(statement, 2);
    row->tbeginFraction = NumberColumn(statement, 3);
    row->tqty = NumberColumn(statement, 4);
    row->sps = NumberColumn(statement, 5);
    row->foff = NumberColumn(statement, 6);
    return true;
}
