// span-rows-floor: the floor of an availability run in the benchmark: reading the rows of its
// query and nothing else.
//
//   span-rows-floor CONNECT [STATION]
//
// Connects with the ODBC connect string CONNECT as korvane-archive availability does (with
// the streaming options added), reads every row of the availability query of the creator's
// rows (of STATION, or of every station) through the same reader, and drops them. Prints the
// number of rows.

#include <cstdio>

#include "catalogue/creator_name.h"
#include "catalogue/span_rows.h"
#include "platform/database.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: span-rows-floor CONNECT [STATION]\n", stderr);
        return 2;
    }
    CDatabase database;
    try {
        database.OpenEx(StreamingConnectString(argv[1]));
    } catch (const CDBException& error) {
        std::fprintf(stderr, "span-rows-floor: %s\n", error.m_strError.c_str());
        return 1;
    }
    SpanRowSelection selection;
    selection.creator = kCreatorName;
    if (argc == 3) selection.station = argv[2];
    long long rows = 0;
    std::string error;
    if (!ReadSpanRows(
            &database, selection, [&rows](const SpanRow&) { return ++rows > 0; }, &error)) {
        std::fprintf(stderr, "span-rows-floor: %s", error.c_str());
        return 1;
    }
    std::printf("%lld\n", rows);
    return 0;
}
