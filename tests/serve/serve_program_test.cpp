// korvane-archive serve over real HTTP on a free loopback port, on archives the built korvane
// filed: every dataselect answer compared byte for byte with extract of the same channel and
// window, the statuses and the error body, the catalogue only read, two servers alike, and
// responses that a departing client, a deleted segment or SIGTERM meet. SQLite and PostgreSQL.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "catalogue/creator_name.h"
#include "platform/file_io.h"
#include "serve/catalogue_pool.h"
#include "serve/fdsn_request.h"
#include "tests/extract/miniseed_decoders.h"
#include "tests/serve/serve_process.h"
#include "tests/support/archive_program_test.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using recwriter::RecordingPlan;

// ABC served as KV.ABC.00; segments of at most 5 minutes.
const std::string kStations = "[STA0]\nNAME=ABC\nMAXFILETIME=5\nNETWORK=KV\nLOCATION=00\n";

// From 2003-02-01T07:15:00.25, or `later` seconds after.
RecordingPlan Recording(double seconds, double interval,
                        std::vector<recwriter::ChannelPlan> channels, double later = 0) {
    RecordingPlan plan;
    plan.channels = std::move(channels);
    plan.bits = 32;
    plan.sampleInterval = interval;
    plan.timeOfDay = 7 * 3600 + 15 * 60 + 0.25 + later;
    plan.frames = std::llround(seconds / interval);
    plan.waveform = {1.5e9, 0.7, 3e8, 1};
    return plan;
}

class Serve : public ArchiveProgramTest {
  protected:
    Serve() : ArchiveProgramTest(kStations) {}

    std::unique_ptr<ServeProcess> Start(std::vector<std::string> args = {}) {
        auto server = std::make_unique<ServeProcess>(folder_.dir.Path(), args);
        EXPECT_NE(server->Port(), 0);
        return server;
    }

    // What `korvane-archive args...` writes to standard output.
    std::string Archive(std::vector<std::string> args) {
        const ProgramResult result = folder_.RunArchive(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    // What extract writes for the channel and window ("" when it writes nothing).
    std::string Extracted(const std::string& channel, const std::string& start,
                          const std::string& end) {
        const std::string file = folder_.dir.File("extracted.mseed");
        fs::remove(file);
        const ProgramResult result =
            folder_.RunArchive({"extract", "ABC", channel, start, end, "-o", file});
        EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 3) << result.err;
        return ReadFileBytes(file);
    }
};

TEST_P(Serve, DataselectAnswersWhatExtractWrites) {
    File(Recording(180, 0.01, {{"BHZ"}, {"BHN"}}));
    const auto server = Start();
    const std::string s = "2003-02-01T07:16:00", e = "2003-02-01T07:16:30.5";
    const std::string window = "&start=" + s + "&end=" + e;
    const std::string bhz = Extracted("BHZ", s, e), bhn = Extracted("BHN", s, e);
    const std::string wholeBhz = Extracted("BHZ", "2003-02-01", "2003-02-02");
    ASSERT_FALSE(bhz.empty());
    struct Case {
        const char* what;
        std::string query;
        std::string post;  // a POST body, when not empty
        std::string expected;
    };
    const Case cases[] = {
        {"one channel, short names", "net=KV&sta=ABC&loc=00&cha=BHZ" + window, "", bhz},
        {"long names",
         "network=KV&station=ABC&location=00&channel=BHZ&starttime=" + s + "&endtime=" + e, "",
         bhz},
        {"lower-case codes, wildcards", "net=k?&sta=a*&cha=*Z" + window, "", bhz},
        {"channels in code order, whatever the list's", "cha=BHZ,BHN&loc=00,--" + window, "",
         bhn + bhz},
        {"every channel", "cha=BH?" + window, "", bhn + bhz},
        {"no window: all of it", "cha=BHZ", "", wholeBhz},
        {"quality D", "cha=BHZ&quality=D&format=miniseed" + window, "", bhz},
        {"POST: in the order of its lines", "",
         "nodata=404\nKV ABC 00 BHZ " + s + " " + e + "\nKV ABC 00 BHN " + s + " " + e + "\n",
         bhz + bhn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer answer = c.post.empty()
                                      ? Fetch(server->Url("/fdsnws/dataselect/1/query?" + c.query))
                                      : Fetch(server->Url("/fdsnws/dataselect/1/query"), &c.post);
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.contentType, "application/vnd.fdsn.mseed");
        EXPECT_TRUE(answer.body == c.expected)
            << answer.body.size() << " bytes, extract wrote " << c.expected.size();
    }

    // Decoded by both decoders: the codes of the configuration, every sample of the window.
    const std::string file = folder_.dir.File("answer.mseed");
    std::ofstream(file, std::ios::binary)
        << Fetch(server->Url("/fdsnws/dataselect/1/query?cha=BHZ" + window)).body;
    for (const auto& traces : {DecodeWithLibmseed(file), DecodeWithMseed2sac(file)}) {
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].samples.size(), 3050u);
    }
    const std::vector<DecodedTrace> decoded = DecodeWithLibmseed(file);
    EXPECT_EQ(decoded[0].network, "KV");
    EXPECT_EQ(decoded[0].location, "00");
    EXPECT_EQ(decoded[0].channel, "BHZ");
    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = server->Log();
    EXPECT_NE(log.find(" 127.0.0.1 GET /fdsnws/dataselect/1/query?cha=BHZ&start=2003-02-01T07:16:00"
                       "&end=2003-02-01T07:16:30.5 200 " +
                       std::to_string(bhz.size()) + " "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("korvane-archive: serve: stopped"), std::string::npos) << log;
}

TEST_P(Serve, StatusesAndTheErrorBody) {
    File(Recording(180, 0.01, {{"BHZ"}, {"BHN"}}));
    // 300 channel-seconds at most: one channel's 180 s may be asked for, not both.
    const auto server = Start({"--max-request", "300"});
    struct Case {
        std::string target;
        const char* post;  // a POST body, or null
        int status;
        const char* said;  // in the error body
    };
    const std::string q = "/fdsnws/dataselect/1/query?";
    const Case cases[] = {
        {q + "bogus=1", nullptr, 400, "unknown parameter 'bogus'"},
        {q + "start=2003-02-01T25:00:00", nullptr, 400, "bad starttime '2003-02-01T25:00:00'"},
        {q + "start=2003-02-02&end=2003-02-01", nullptr, 400, "endtime is not after starttime"},
        {q + "sta=TOOLONG", nullptr, 400, "bad station code"},
        // An escaped zero byte would end the decoded text: it stays as it stands, and is refused.
        {q + "sta=ABC%00X", nullptr, 400, "bad station code 'ABC%00X'"},
        {q + "cha=BHZ%00", nullptr, 400, "bad channel code 'BHZ%00'"},
        {q + "start=2003-02-01%00junk", nullptr, 400, "bad starttime '2003-02-01%00junk'"},
        {q + "sta%00x=ABC", nullptr, 400, "unknown parameter 'sta%00x'"},
        {"/fdsnws/dataselect/1/version%00", nullptr, 404, "no such resource"},
        {q + "format=sac", nullptr, 400, "bad format"},
        {q + "sta=XYZ", nullptr, 204, ""},
        {q + "sta=XYZ&nodata=404", nullptr, 404, "no data"},
        {q + "cha=BHZ&start=2003-02-02", nullptr, 204, ""},
        {q + "quality=R", nullptr, 204, ""},
        {q + "start=2003-02-01&end=2003-02-02", nullptr, 413,
         "360 channel-seconds, more than the 300"},
        {q + "net=KV", "XX ABC 00 BHZ 2003-02-01 2003-02-02\n", 400,
         "a POST takes its parameters in its body"},
        {"/fdsnws/dataselect/1/query", "KV ABC 00 BHZ 2003-02-01\n", 400,
         "line 1: not a request line"},
        {"/fdsnws/dataselect/1/queries", nullptr, 404, "no such resource"},
        {"/fdsnws/dataselect/1/version", nullptr, 200, "1.1.0\n"},
        {"/fdsnws/availability/1/version", nullptr, 200, "1.0.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string body = c.post != nullptr ? c.post : "";
        const HttpAnswer answer = Fetch(server->Url(c.target), c.post != nullptr ? &body : nullptr);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_NE(answer.body.find(c.said), std::string::npos) << answer.body;
        if (c.status == 204) {
            EXPECT_EQ(answer.body, "");
        }
        if (c.status >= 400) {
            EXPECT_EQ(answer.body.rfind("Error " + std::to_string(c.status) + ": ", 0), 0u)
                << answer.body;
            EXPECT_NE(answer.body.find("\n\nRequest:\n" +
                                       server->Url(c.target.substr(0, c.target.find('?')))),
                      std::string::npos)
                << answer.body;
            EXPECT_NE(answer.body.find("\n\nService version:\n1.1.0\n"), std::string::npos)
                << answer.body;
        }
    }

    // The WADLs list exactly the parameters accepted.
    const struct {
        const char* path;
        std::vector<FdsnService> services;
    } wadls[] = {{"/fdsnws/dataselect/1/application.wadl", {FdsnService::kDataselect}},
                 {"/fdsnws/availability/1/application.wadl",
                  {FdsnService::kAvailabilityQuery, FdsnService::kAvailabilityExtent}}};
    for (const auto& wadl : wadls) {
        const HttpAnswer answer = Fetch(server->Url(wadl.path));
        EXPECT_EQ(answer.status, 200);
        size_t listed = 0;
        for (size_t at = 0; (at = answer.body.find("<param name=\"", at)) != std::string::npos;
             ++at)
            ++listed;
        size_t accepted = 0;
        for (FdsnService service : wadl.services) {
            for (const AcceptedParameter& parameter : AcceptedParameters(service)) {
                ++accepted;
                EXPECT_NE(answer.body.find("<param name=\"" + parameter.name + "\""),
                          std::string::npos)
                    << parameter.name;
            }
        }
        EXPECT_EQ(listed, accepted) << answer.body;
    }
}

// Data is read by extract's rules: a station that a run files is waited for, at most --wait,
// then 503 before any data; a row that cannot be read ends the answer (here before its first
// byte: 500), and the log says why.
// Requests beyond the server's limits are refused one by one, and it answers the next client.
TEST_P(Serve, LimitsRefuseMisuseAndServiceGoesOn) {
    File(Recording(60, 0.01, {{"BHZ"}}));
    // Two connections per client address.
    const auto server = Start({"--max-connections", "4"});
    const std::string version = "/fdsnws/dataselect/1/version";
    const std::string tooLong(40 * 1024, 'A');
    const struct {
        std::string request;
        const char* statusLine;
    } cases[] = {
        {"GET " + version + " HTTP/1.1\r\nHost: x\r\nX-Filler: " + tooLong + "\r\n\r\n",
         "HTTP/1.1 431 "},
        {"GET /fdsnws/dataselect/1/query?sta=" + tooLong + " HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 414 "},
        {"GET " + version + " HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine);
        SlowClient client(server->Port());
        client.Send(c.request);  // the server may answer and close before the whole is sent
        EXPECT_EQ(client.ReadAll().rfind(c.statusLine, 0), 0u);
    }
    const std::string tooLarge(1100 * 1024, '\n');
    EXPECT_EQ(Fetch(server->Url("/fdsnws/dataselect/1/query"), &tooLarge).status, 413);

    // A third connection from the same address is closed unanswered while two are open.
    {
        SlowClient first(server->Port()), second(server->Port());
        SlowClient third(server->Port(), version);
        EXPECT_EQ(third.ReadAll(), "");
    }
    // Once they are gone, clients are served again.
    HttpAnswer answer;
    for (int i = 0; i < 50 && answer.status != 200; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = Fetch(server->Url(version));
    }
    EXPECT_EQ(answer.status, 200) << server->Log();
    EXPECT_TRUE(server->WaitForLog("Server reached connection limit")) << server->Log();
}

TEST_P(Serve, ReadsByExtractsRulesForABusyStationAndAnUnreadableRow) {
    File(Recording(60, 0.01, {{"BHZ"}}));
    const auto server = Start({"--wait", "0.1"});
    const std::string query = "/fdsnws/dataselect/1/query?cha=BHZ";
    const std::string lockFile = folder_.Archive() + "/ABC/.korvane.lock";
    {
        platform::UniqueFd lock(open(lockFile.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(lock.Get(), LOCK_EX), 0);
        const HttpAnswer busy = Fetch(server->Url(query));
        EXPECT_EQ(busy.status, 503);
        EXPECT_EQ(
            busy.body.rfind("Error 503: Service Unavailable\n\n"
                            "station ABC: a run was still filing it after 0.1 s; try again later\n",
                            0),
            0u)
            << busy.body;
    }
    EXPECT_EQ(Fetch(server->Url(query)).body, Extracted("BHZ", "2003-02-01", "2003-02-02"));

    Catalogue().Execute("UPDATE FILELIST SET FOFF = 0");
    const HttpAnswer unreadable = Fetch(server->Url(query));
    EXPECT_EQ(unreadable.status, 500);
    EXPECT_NE(unreadable.body.find("its catalogue row cannot be read: FOFF 0 is not"),
              std::string::npos)
        << unreadable.body;
    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = server->Log();
    EXPECT_NE(log.find(" GET " + query + " 503 "), std::string::npos) << log;
    EXPECT_NE(log.find(" GET " + query + " 500 "), std::string::npos) << log;
}

TEST_P(Serve, AvailabilityAnswersAsTheCommand) {
    File(Recording(120, 0.01, {{"BHZ"}, {"BHN"}}));
    File(Recording(60, 0.01, {{"BHZ"}}, 180));  // a gap of a minute in BHZ
    const auto server = Start();
    const std::string a = "/fdsnws/availability/1/";
    const struct {
        std::string target;
        std::vector<std::string> command;  // korvane-archive's arguments for the same report
        const char* type;
    } cases[] = {
        {a + "query", {"availability"}, "text/plain; charset=utf-8"},
        {a + "query?net=KV&sta=ABC&loc=00&cha=BHZ",
         {"availability", "ABC", "BHZ"},
         "text/plain; charset=utf-8"},
        {a + "query?start=2003-02-01T07:16:00&end=2003-02-01T07:18:30",
         {"availability", "--start", "2003-02-01T07:16:00", "--end", "2003-02-01T07:18:30"},
         "text/plain; charset=utf-8"},
        {a + "extent?cha=BH?", {"availability", "--extent"}, "text/plain; charset=utf-8"},
        {a + "query?format=geocsv",
         {"availability", "--format", "geocsv"},
         "text/csv; charset=utf-8"},
        {a + "extent?format=request",
         {"availability", "--extent", "--format", "request"},
         "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer = Fetch(server->Url(c.target));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, c.type);
        EXPECT_EQ(answer.body, Archive(c.command));
    }

    // Every JSON document the service gives validates against the FDSN schema's rules.
    std::vector<std::string> documents;
    for (const std::string query :
         {"query?format=json", "extent?format=json",
          "query?format=json&merge=samplerate,quality&mergegaps=120&show=latestupdate&limit=1",
          "extent?format=json&orderby=timespancount_desc&includerestricted=true"}) {
        const HttpAnswer answer = Fetch(server->Url(a + query));
        EXPECT_EQ(answer.status, 200) << query;
        EXPECT_EQ(answer.contentType, "application/json");
        documents.push_back(folder_.dir.Write(
            "document-" + std::to_string(documents.size()) + ".json", answer.body));
    }
    const ProgramResult valid = ValidateFdsnAvailabilityJson(documents);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;

    // The gap of BHZ: two spans, one once joined over it.
    const auto spansOf = [&](const std::string& query) {
        const std::string body = Fetch(server->Url(a + query)).body;
        return std::count(body.begin(), body.end(), '\n') - 1;  // less the header line
    };
    EXPECT_EQ(spansOf("query?cha=BHZ"), 2);
    EXPECT_EQ(spansOf("query?cha=BHZ&mergegaps=60.5"), 1);

    EXPECT_EQ(Fetch(server->Url(a + "query?sta=XYZ")).status, 204);
    EXPECT_EQ(Fetch(server->Url(a + "extent?sta=XYZ&nodata=404")).status, 404);
    EXPECT_EQ(Fetch(server->Url(a + "extent?mergegaps=1")).status, 400);
    const std::string post = "format=request\nKV ABC 00 BHZ 2003-02-01 2003-02-02\n";
    const HttpAnswer posted = Fetch(server->Url(a + "query"), &post);
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, Archive({"availability", "ABC", "BHZ", "--format", "request"}));
}

TEST_P(Serve, MinimumLengthAndLongestOnlyKeepWholePieces) {
    File(Recording(120, 0.01, {{"BHZ"}}));
    File(Recording(60, 0.01, {{"BHZ"}}, 180));  // after a gap of a minute
    const auto server = Start();
    const std::string first = Extracted("BHZ", "2003-02-01T07:15:00.25", "2003-02-01T07:17:00.25");
    const std::string second = Extracted("BHZ", "2003-02-01T07:18:00.25", "2003-02-01T07:19:00.25");
    const std::string whole = Extracted("BHZ", "2003-02-01", "2003-02-02");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const struct {
        const char* options;
        std::string expected;  // each piece kept extracted as a window of its own
    } cases[] = {
        {"", whole},
        {"&minimumlength=30", first + second},
        {"&minimumlength=90", first},
        {"&longestonly=true", first},
        {"&longestonly=false&minimumlength=0", whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const HttpAnswer answer =
            Fetch(server->Url("/fdsnws/dataselect/1/query?cha=BHZ&start=2003-02-01&end=2003-02-02" +
                              std::string(c.options)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body == c.expected)
            << answer.body.size() << " bytes, expected " << c.expected.size();
    }
    EXPECT_EQ(Fetch(server->Url("/fdsnws/dataselect/1/query?cha=BHZ&minimumlength=200")).status,
              204);
}

TEST_P(Serve, CatalogueConnectionsOnlyRead) {
    CDatabase database;
    OpenReadOnly(database, Catalogue().ConnectString());
    std::string error;
    {
        platform::PreparedStatement read =
            database.Prepare("SELECT COUNT(*) FROM FILELIST", &error);
        ASSERT_TRUE(read) << error;
        EXPECT_TRUE(platform::Succeeded(read.Execute()));
    }
    for (const char* write : {"INSERT INTO FILELIST (STA, CPATH) VALUES ('ABC', 'x')",
                              "DELETE FROM FILELIST", "CREATE TABLE T (A INTEGER)"}) {
        platform::PreparedStatement statement = database.Prepare(write, &error);
        EXPECT_TRUE(!statement || !platform::Succeeded(statement.Execute())) << write;
    }
    EXPECT_EQ(Catalogue().Rows().size(), 0u);
}

TEST_P(Serve, TwoServersOverOneCatalogueAnswerAlike) {
    File(Recording(120, 0.01, {{"BHZ"}, {"BHN"}}));
    const auto first = Start();
    const auto second = Start({"--threads", "2"});
    for (const std::string target :
         {"/fdsnws/dataselect/1/query?cha=BH?&start=2003-02-01T07:15:30&end=2003-02-01T07:16:10",
          "/fdsnws/dataselect/1/query?sta=XYZ&nodata=404",
          "/fdsnws/availability/1/extent?format=geocsv"}) {
        const HttpAnswer a = Fetch(first->Url(target)), b = Fetch(second->Url(target));
        EXPECT_EQ(a.status, b.status) << target;
        if (a.status == 200) {
            EXPECT_TRUE(a.body == b.body) << target;
        }
    }
}

// A long answer (40 minutes at 1000 samples per second, 9.6 MB) to a client that reads slowly.
TEST_P(Serve, StreamsEndEarlyOnlyWhenTheyMust) {
    File(Recording(2400, 0.001, {{"HHZ"}}));
    const std::string target = "/fdsnws/dataselect/1/query?cha=HHZ";
    {
        SCOPED_TRACE("a client that goes away frees its worker");
        const auto server = Start({"--threads", "1"});
        SlowClient client(server->Port(), target);
        EXPECT_EQ(client.Read(65536).size(), 65536u);
        client.Close();
        EXPECT_TRUE(server->WaitForLog("(connection closed before the end)")) << server->Log();
        // The only worker is free again.
        EXPECT_EQ(Fetch(server->Url("/fdsnws/dataselect/1/query?cha=HHZ&start=2003-02-01T07:20:00"
                                    "&end=2003-02-01T07:20:01"))
                      .status,
                  200);
    }
    {
        SCOPED_TRACE("SIGTERM: no new connection, the running answer finishes, status 0");
        auto server = Start();
        SlowClient client(server->Port(), target, 0);
        const std::string head = client.Read(65536);
        server->Signal(SIGTERM);
        EXPECT_TRUE(server->WaitForLog("SIGTERM: no new connections")) << server->Log();
        EXPECT_EQ(Fetch(server->Url("/fdsnws/dataselect/1/version")).status, 0);
        const std::string rest = client.ReadAll();
        EXPECT_TRUE(EndsWithLastChunk(head + rest)) << server->Log();
        EXPECT_GT((head + rest).size(), 9'600'000u);
        EXPECT_EQ(server->Terminate(), 0);
    }
    {
        SCOPED_TRACE("a segment deleted while streamed cuts the answer");
        const auto server = Start();
        SlowClient client(server->Port(), target);
        const std::string head = client.Read(65536);
        const auto rows = Catalogue().Query("SELECT CPATH FROM FILELIST ORDER BY TBEGIN DESC");
        ASSERT_GT(rows.size(), 4u);
        std::string last = rows[0][0];
        std::replace(last.begin(), last.end(), '\\', '/');
        ASSERT_TRUE(fs::remove(folder_.Archive() + "/" + last));
        const std::string all = head + client.ReadAll();
        EXPECT_FALSE(EndsWithLastChunk(all));
        EXPECT_TRUE(server->WaitForLog("(cut: ")) << server->Log();
        EXPECT_NE(server->Log().find(last.substr(last.rfind('/') + 1)), std::string::npos)
            << server->Log();
    }
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(Serve);

// Stations served under codes of other names: AAA under SEEDSTATION ABC, which the station
// named ABC has as well, and QRS, a beginning of the NAME of a section with SEEDSTATION XYZ.
const std::string kSharedCodes =
    "[SYSTEM]\nNSTA=2\n"
    "[STA0]\nNAME=AAA\nMAXFILETIME=5\nNETWORK=KV\nSEEDSTATION=ABC\n"
    "[STA1]\nNAME=ABC\nMAXFILETIME=5\nNETWORK=KV\n"
    "[STA2]\nNAME=QRSTU\nMAXFILETIME=5\nNETWORK=KV\nSEEDSTATION=XYZ\n";

class ServeSharedCodes : public ArchiveProgramTest {
  protected:
    ServeSharedCodes() : ArchiveProgramTest(kSharedCodes) {}

    // What extract writes for the whole of a catalogue channel.
    std::string Extracted(const std::string& station, const std::string& channel) {
        const std::string file = folder_.dir.File("extracted.mseed");
        fs::remove(file);
        const ProgramResult result = folder_.RunArchive(
            {"extract", station, channel, "2003-02-01", "2003-02-02", "-o", file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ReadFileBytes(file);
    }
};

// A request that names its stations by their codes reads only the stations that can have them,
// and answers as one that names them by a pattern, which reads every station: the channel that
// comes first in the catalogue's name order keeps codes two channels share.
TEST_P(ServeSharedCodes, LiteralStationsAnswerAsPatterns) {
    const auto of = [](RecordingPlan plan, const char* station) {
        plan.station = station;
        return plan;
    };
    File(of(Recording(120, 0.01, {{"BHZ"}}), "AAA"), "AAA");
    File(Recording(60, 0.01, {{"BHZ"}, {"BHN"}}, 60), "ABC");
    File(of(Recording(30, 0.01, {{"BHZ"}}), "QRS"), "QRS");
    const auto server =
        std::make_unique<ServeProcess>(folder_.dir.Path(), std::vector<std::string>{});
    ASSERT_NE(server->Port(), 0);
    const std::string aaaBhz = Extracted("AAA", "BHZ"), abcBhn = Extracted("ABC", "BHN");
    const std::string qrsBhz = Extracted("QRS", "BHZ");
    ASSERT_FALSE(aaaBhz.empty());
    ASSERT_FALSE(abcBhn.empty());
    ASSERT_FALSE(qrsBhz.empty());
    const std::string d = "/fdsnws/dataselect/1/query", a = "/fdsnws/availability/1/";
    const std::string day = " 2003-02-01 2003-02-02\n";
    const struct {
        std::string literal, pattern;   // targets
        std::string post, postPattern;  // POST bodies, when not empty
        std::string expected;           // "" for an availability report
    } cases[] = {
        {d + "?sta=ABC&cha=BHZ", d + "?sta=AB?&cha=BHZ", "", "", aaaBhz},
        {d + "?sta=ABC", d + "?sta=A*", "", "", abcBhn + aaaBhz},
        {d + "?sta=XYZ", d + "?sta=XY?", "", "", qrsBhz},
        {d, d, "KV XYZ -- BHZ" + day + "KV ABC -- BHZ" + day,
         "KV X*Z -- BHZ" + day + "KV A?C -- BHZ" + day, qrsBhz + aaaBhz},
        {d + "?sta=ABC,XYZ&cha=BHE", d + "?sta=*&cha=BHE", "", "", ""},
        {a + "query?sta=ABC,XYZ", a + "query?sta=*", "", "", ""},
        {a + "extent?sta=ABC&format=geocsv", a + "extent?sta=A?C&format=geocsv", "", "", ""},
        {a + "extent?sta=XYZ&format=request", a + "extent?sta=X*&format=request", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal + " " + c.post);
        const HttpAnswer literal =
            Fetch(server->Url(c.literal), c.post.empty() ? nullptr : &c.post);
        const HttpAnswer pattern =
            Fetch(server->Url(c.pattern), c.postPattern.empty() ? nullptr : &c.postPattern);
        EXPECT_EQ(literal.status, pattern.status);
        EXPECT_TRUE(literal.body == pattern.body) << literal.body << "\n----\n" << pattern.body;
        if (c.literal.rfind(d, 0) == 0 && !c.expected.empty()) {
            EXPECT_EQ(literal.status, 200);
            EXPECT_TRUE(literal.body == c.expected)
                << literal.body.size() << " bytes, extract wrote " << c.expected.size();
        }
    }
    // Read station by station, the report of several stations is the command's of them all.
    for (const std::string service : {"query", "extent"}) {
        std::vector<std::string> command{"availability", "--format", "geocsv"};
        if (service == "extent") command.push_back("--extent");
        const ProgramResult byCommand = folder_.RunArchive(command);
        EXPECT_EQ(byCommand.exitCode, 0) << byCommand.err;
        EXPECT_EQ(Fetch(server->Url(a + service + "?format=geocsv")).body, byCommand.out);
    }
    // The codes of ABC's BHZ belong to AAA's: the report names AAA's span, never ABC's.
    const std::string report = Fetch(server->Url(a + "query?sta=ABC&cha=BHZ")).body;
    EXPECT_NE(report.find("\nKV       ABC     --       BHZ "), std::string::npos) << report;
    EXPECT_NE(report.find("07:15:00.25"), std::string::npos) << report;
    EXPECT_EQ(report.find("07:16:00.25"), std::string::npos) << report;

    // A row without a station is a channel named "" to the whole list, which the map gives
    // STA0's SEEDSTATION, ABC; it comes first on SQLite and last on PostgreSQL, and takes or
    // leaves BHZ's codes the same way however the stations are named.
    Catalogue().Execute(
        "INSERT INTO FILELIST (STA, SPS, CPATH, CH, CREATER, TBEGIN, TQTY, FOFF) VALUES "
        "(NULL, 100, 'x', 'BHZ', '" +
        std::string(kCreatorName) + "', 1044083700, 60, 512)");
    for (const auto& [literal, pattern] :
         {std::pair{d + "?sta=ABC&cha=BHZ", d + "?sta=A?C&cha=BHZ"},
          std::pair{a + "extent?sta=ABC", a + "extent?sta=A*"}}) {
        const HttpAnswer byCode = Fetch(server->Url(literal));
        const HttpAnswer byPattern = Fetch(server->Url(pattern));
        EXPECT_EQ(byCode.status, byPattern.status) << literal;
        EXPECT_TRUE(byCode.body == byPattern.body) << literal;
    }
    const ProgramResult byCommand = folder_.RunArchive({"availability", "--format", "geocsv"});
    EXPECT_EQ(Fetch(server->Url(a + "query?format=geocsv")).body, byCommand.out);
    EXPECT_EQ(server->Terminate(), 0);
}

KORVANE_INSTANTIATE_CATALOGUE_TESTS(ServeSharedCodes);

}  // namespace
}  // namespace testsupport
