/*
 * Builds the two cursors of WindowRows by running a catalogue query with the channel's creator,
 * station and channel bound first. Next then copies each fetched row's six columns into a
 * WindowRow.
 */
#include "catalogue/window_rows.h"

#include "catalogue/filelist_statements.h"

WindowRows WindowRows::InWindow(CDatabase& database, const ChannelRows& rows, double fromSeconds,
                                double toSeconds) {
    // The values are bound in the order of the statement's placeholders, which is why toSeconds
    // comes before fromSeconds; reordering the list changes the window that is read.
    return WindowRows(
        RunQuery(database, kSelectWindowRows,
                 {rows.creator, rows.station, rows.channel, toSeconds, fromSeconds, fromSeconds}));
}

WindowRows WindowRows::WithoutStart(CDatabase& database, const ChannelRows& rows,
                                    double boundSeconds) {
    return WindowRows(
        RunQuery(database, kSelectRowsWithoutStart,
                 {rows.creator, rows.station, rows.channel, -boundSeconds, boundSeconds}));
}

bool WindowRows::Next(WindowRow* row) {
    const SQLHSTMT statement = statement_.Get();
    if (!FetchRow(statement)) return false;
    // Columns are numbered from 1 in the query's select order, so this list must change whenever
    // that order does.
    row->cpath = TextColumn(statement, 1);
    row->tbeginSecond = NumberColumn(statement, 2);
    row->tbeginFraction = NumberColumn(statement, 3);
    row->tqty = NumberColumn(statement, 4);
    row->sps = NumberColumn(statement, 5);
    row->foff = NumberColumn(statement, 6);
    return true;
}
