#pragma once
// Every statement the programs run on FILELIST, each a named text ("?" marks a parameter, bound
// in the order the comment names), but availability's, which takes its values as literals and
// is made of the named pieces at the end. tests/catalogue/schema_test.cpp explains each of them,
// with its parameters, on both catalogues.
//
// Names stay unquoted, so that PostgreSQL folds them to lower case as the shipped schema does.

#include <string>

#include "segment/segment_layout.h"

// The columns of a row, in the order CFileList exchanges them.
inline const std::string kFileListColumns =
    "STA,SPS,GAIN,CPATH,DATATYPE,CH,CREATER,LDDATE,TBEGIN,TQTY,FOFF";

// --- rows as CFileList reads and changes them ---

// The rows of one channel that end at or after a time: CREATER, STA, CH, the time
// (tbegin+tqty). The row that ends first comes first, the only one that can end where new
// samples begin; left to the data source, the first row would depend on its plan (a table
// scan returns rows in storage order), and filing a recording again, or after a crash, would
// split segments that an undisturbed run keeps whole. Of rows that end together, the one that
// starts last (the shortest, with the most room left to grow) comes first, and the path
// decides between rows of the same span: the filing program names a segment after its channel
// and start, so only rows written otherwise get that far.
inline const std::string kSelectSegmentsEndingFrom =
    "SELECT " + kFileListColumns +
    " FROM FILELIST WHERE creater=? and sta=? and ch=? and tbegin+tqty >= ? ORDER BY "
    "tbegin+tqty, tbegin desc, cpath";
// The rows of a path: CPATH.
inline const std::string kSelectRowsOfPath =
    "SELECT " + kFileListColumns + " FROM FILELIST WHERE cpath=?";
// A new row: every column, in kFileListColumns' order.
inline const std::string kInsertRow =
    "INSERT INTO FILELIST (" + kFileListColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?)";
// The condition under which a change touches the row of a path: CPATH, CPATH. It holds only
// while that path names exactly one row, so that a change run on its own in autocommit
// changes one row or none.
inline const std::string kWhereOnlyRowOfPath =
    " WHERE CPATH=? AND (SELECT COUNT(*) FROM FILELIST WHERE CPATH=?)=1";
// The change of the row of a path: kUpdateRowSet, the changed columns as "NAME=?" joined by
// commas (their values in that order), kWhereOnlyRowOfPath (CPATH, CPATH).
inline const std::string kUpdateRowSet = "UPDATE FILELIST SET ";
// The delete of the row of a path: CPATH, CPATH.
inline const std::string kDeleteOnlyRowOfPath = "DELETE FROM FILELIST" + kWhereOnlyRowOfPath;

// --- the archive writer's own statements ---

// Every row of a path, however many: CPATH.
inline const std::string kDeleteRowsOfPath = "delete from FILELIST where cpath=?";
// A station's stored total, as a row's stored size (catalogue/stored_size.h) counts it:
// CREATER, STA.
inline const std::string kSelectStationSum =
    "select sum(sps*tqty*" + std::to_string(kSegmentSampleBytes) + "+" +
    std::to_string(kSegmentDataOffset) + ") as DLSize from filelist where creater=? and sta=?";
// A station's rows oldest first, with what the storage limit needs to delete them or put
// them back: CREATER, STA.
inline const std::string kSelectOldestSegments =
    "select cpath,sps,tqty,ch,tbegin,gain,datatype from filelist where creater=? and sta=?  "
    "order by tbegin";

// --- the reading program's statements ---

// The rows of one creator's channel of one station whose span [TBEGIN, TBEGIN + TQTY) meets a
// window, earliest first (the parameters below, in seconds since 1970). Served by an index, no
// table scan: both data sources choose filelist_station_begin (equality on creator and station, a
// range on TBEGIN, the rows in the query's order), testing channel and end on the rows it gives;
// filelist_channel_end (equality on creator, station and channel, a range on the end) would serve
// too.
//
// TBEGIN comes as its nearest whole second and the rest: the SQLite driver reads a double
// through text of 15 significant digits, which at 1e9 seconds keeps only ten microseconds,
// while a whole second and a fraction of at most a half each pass whole.
//
// A row that starts within the window but gives no length (TQTY NULL or negative) is among
// them too, so that the reader can name it rather than pass it over: CREATER, STA, CH, the
// window's end, its start, and its start again.
inline const std::string kSelectWindowRows =
    "SELECT CPATH, ROUND(TBEGIN), TBEGIN - ROUND(TBEGIN), TQTY, SPS, FOFF FROM FILELIST "
    "WHERE CREATER = ? AND STA = ? AND CH = ? AND TBEGIN < ? AND "
    "(TBEGIN + TQTY > ? OR (TBEGIN >= ? AND (TQTY IS NULL OR TQTY < 0))) "
    "ORDER BY TBEGIN, CPATH";
// The rows of one creator's channel of one station whose TBEGIN gives no time at all (NULL, or
// beyond the given bound either way, which takes in infinities and PostgreSQL's NaN), with the
// columns of kSelectWindowRows: they belong to no window, and the reader names them: CREATER,
// STA, CH, the bound's negative, the bound.
inline const std::string kSelectRowsWithoutStart =
    "SELECT CPATH, ROUND(TBEGIN), TBEGIN - ROUND(TBEGIN), TQTY, SPS, FOFF FROM FILELIST "
    "WHERE CREATER = ? AND STA = ? AND CH = ? AND "
    "(TBEGIN IS NULL OR TBEGIN < ? OR TBEGIN > ?) ORDER BY CPATH";

// Every channel of a creator and the span of its rows, in order of station and channel:
// CREATER. Answered from FILELIST_CHANNEL_BEGIN alone, in its order.
inline const std::string kChannelExtentsOfCreator =
    "SELECT STA, CH, MIN(TBEGIN), MAX(TBEGIN + TQTY) FROM FILELIST WHERE CREATER = ?";
inline const std::string kChannelExtentsGroups = " GROUP BY STA, CH";
inline const std::string kChannelExtentsOrder = " ORDER BY STA, CH";
inline const std::string kSelectChannelExtents =
    kChannelExtentsOfCreator + kChannelExtentsGroups + kChannelExtentsOrder;
// The same for some stations only, and the rows without a station, which the whole query
// gives as channels too: kChannelExtentsOfCreator, kChannelExtentsWithoutStation,
// kChannelExtentsGroups, then kChannelExtentsOfCreator, kChannelExtentsOfStations with one "?"
// per station after the first joined by kChannelExtentsNextStation, ")", kChannelExtentsGroups
// and kChannelExtentsOrder: CREATER, CREATER, then each STA. The order is the whole query's,
// so that the channels come in the same order relative to each other as there (PostgreSQL
// orders text by its collation, not byte by byte, and puts NULL last, SQLite first). Each part
// is read from FILELIST_CHANNEL_BEGIN alone, one range of it per station; what they give
// together (the channels of a few stations) is sorted.
inline const std::string kChannelExtentsWithoutStation = " AND STA IS NULL";
inline const std::string kChannelExtentsAndThen = " UNION ALL ";
inline const std::string kChannelExtentsOfStations = " AND STA IN (?";
inline const std::string kChannelExtentsNextStation = ", ?";

// --- check ---

// The stations of a creator's rows: CREATER.
inline const std::string kSelectStationsOfCreator =
    "SELECT DISTINCT STA FROM FILELIST WHERE CREATER=?";
// A station's rows with every column a row is written again from: CREATER and STA as literals
// (printf pieces, SqlQuote), so that the SQLite driver can stream it, then the order, one of
// the two below. TBEGIN and TQTY each come as its nearest whole number and the rest (see
// kSelectWindowRows), so that both pass whole through the SQLite driver.
inline constexpr const char* kSelectStationRowsOrdered =
    "SELECT CPATH, CH, SPS, GAIN, DATATYPE, ROUND(TBEGIN), TBEGIN - ROUND(TBEGIN), ROUND(TQTY), "
    "TQTY - ROUND(TQTY), FOFF FROM FILELIST WHERE CREATER='%s' AND STA='%s' ORDER BY %s";
// In the order of their paths, byte by byte, and oldest first within a path: the collation is
// "" on SQLite (whose text compares byte by byte), kPathByteOrderPostgres on PostgreSQL (whose
// database collation need not).
inline constexpr const char* kStationRowsByPath = "CPATH%s, TBEGIN";
// Channel by channel, each oldest first.
inline constexpr const char* kStationRowsByChannelTime = "CH, TBEGIN, CPATH";
inline constexpr const char* kPathByteOrderPostgres = " COLLATE \"C\"";
// PostgreSQL only: a row when the planner has no statistics of FILELIST, or when more of its
// rows changed since they were gathered than half of those it has (a bulk load), so that a
// repair's statements would be planned blind.
inline const std::string kSelectFileListStatisticsStale =
    "SELECT 1 FROM pg_stat_user_tables WHERE relid='filelist'::regclass AND "
    "((last_analyze IS NULL AND last_autoanalyze IS NULL) OR "
    "n_mod_since_analyze > 1000 + n_live_tup / 2)";
// PostgreSQL only: the planner's statistics of FILELIST gathered anew.
inline const std::string kAnalyzeFileList = "ANALYZE FILELIST";
// Every row of a path among a station's rows: CREATER, STA, CPATH.
inline const std::string kDeleteStationRowsOfPath =
    "DELETE FROM FILELIST WHERE CREATER=? AND STA=? AND CPATH=?";
// The length the rows of a path among a station's rows claim: TQTY, LDDATE, CREATER, STA,
// CPATH.
inline const std::string kUpdateStationRowsLength =
    "UPDATE FILELIST SET TQTY=?, LDDATE=? WHERE CREATER=? AND STA=? AND CPATH=?";

// The spans of availability: a query built by SpanRowsSql (catalogue/span_rows.cpp) from these
// printf pieces, its values written in as literals (SqlQuote, six decimals), so that the SQLite
// driver can stream it (it steps through the result only for a statement without parameters).
// Its columns, the optional conditions, and its order, which is that of the index
// FILELIST_CHANNEL_BEGIN (CREATER, STA, CH, SPS, TBEGIN, TQTY, LDDATE). LDDATE comes as text,
// which both data sources give in the same form and which a malformed value cannot make fail
// the fetch. The times become
// microseconds only within the years 1 to 9999 (%lld and %lld seconds), so that no value of a
// row can make the cast overflow, which fails the whole query on PostgreSQL; a NaN compares
// false there, NULL on SQLite. They are rounded half up with floor, the same on both: round()
// takes halves away from zero on SQLite but to even on PostgreSQL.
inline constexpr const char* kSelectSpanRows =
    "select sta,ch,sps,"
    "case when tbegin>=%lld and tbegin<%lld and tbegin+tqty>=%lld and tbegin+tqty<%lld then "
    "cast(floor(tbegin*1000000+0.5) as bigint) end,"
    "case when tbegin>=%lld and tbegin<%lld and tbegin+tqty>=%lld and tbegin+tqty<%lld then "
    "cast(floor((tbegin+tqty)*1000000+0.5) as bigint) end,"
    "cast(lddate as varchar(40)) "
    "from filelist where creater='%s'";
inline constexpr const char* kSpanRowsOfStation = " and sta='%s'";
inline constexpr const char* kSpanRowsOfChannel = " and ch='%s'";
inline constexpr const char* kSpanRowsBeginningBefore = " and tbegin<%.6f";
inline constexpr const char* kSpanRowsEndingFrom = " and tbegin+tqty>=%.6f";
// Half a sample period of the row's own rate; the CASE keeps a rate of 0 from being divided by.
inline constexpr const char* kSpanRowsEndingHalfAPeriodBefore =
    " and tbegin+tqty>=%.6f-(case when sps>0 then 0.5/sps else 0 end)";
inline constexpr const char* kSpanRowsOrder = " order by sta,ch,sps,tbegin";
