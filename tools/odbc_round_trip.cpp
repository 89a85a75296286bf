// odbc-round-trip: what one catalogue statement costs at the least on this machine, the unit
// in which a run pays for its catalogue, timed by the benchmark beside the runs.
//
//   odbc-round-trip CONNECT COUNT [PAUSE_US [STATION]]
//
// Connects with the ODBC connect string CONNECT as a run does, then runs a one-row query by
// the path index of FILELIST COUNT times through the same prepared-statement layer, reading
// its row each time, and sleeping PAUSE_US microseconds between two (default 0) as a run
// does its file work between statements. Prints the median time of one execution in
// microseconds. With STATION the query is instead the stored total of that station, which a
// run asks once, at its first flush, whatever the size of the catalogue.

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/creator_name.h"
#include "catalogue/filelist_statements.h"
#include "platform/database.h"
#include "platform/odbc_handle.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5 || std::atoi(argv[2]) <= 0) {
        std::fputs("usage: odbc-round-trip CONNECT COUNT [PAUSE_US [STATION]]\n", stderr);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const auto pause = std::chrono::microseconds(argc >= 4 ? std::atoi(argv[3]) : 0);
    const bool stationTotal = argc == 5;
    const std::string query =
        stationTotal ? kSelectStationSum : "select count(*) from FILELIST where cpath=?";
    const std::vector<platform::SqlParameter> values =
        stationTotal
            ? std::vector<platform::SqlParameter>{std::string(kCreatorName), std::string(argv[4])}
            : std::vector<platform::SqlParameter>{std::string("no such path")};
    CDatabase database;
    try {
        database.OpenEx(argv[1]);
    } catch (const CDBException& error) {
        std::fprintf(stderr, "odbc-round-trip: %s\n", error.m_strError.c_str());
        return 1;
    }
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        const auto start = std::chrono::steady_clock::now();
        platform::PreparedStatement statement = database.Prepare(query);
        if (!statement || !platform::Succeeded(statement.Execute(values)) ||
            !platform::Succeeded(SQLFetch(statement.Get()))) {
            std::fputs("odbc-round-trip: the query failed\n", stderr);
            return 1;
        }
        statement = platform::PreparedStatement();  // closes the cursor, as the run does
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(micros.begin(), micros.begin() + count / 2, micros.end());
    std::printf("%.1f\n", micros[static_cast<size_t>(count / 2)]);
    return 0;
}
