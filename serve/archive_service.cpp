/*
 * Answers the server's HTTP routes: the FDSN dataselect and availability services, the start page
 * and its SVG picture. Answer routes by method and path; Query parses the parameters, takes a
 * catalogue lease and reads the channel extents, then hands a maker to Stream, which runs it
 * through a ResponseStream and waits for its first byte to choose between a streamed reply and an
 * error status. Bad parameters become 400, and catalogue failures become 503, with the lease
 * discarded and the driver's text logged. Start-page builds go through one SingleFlight per kind,
 * so loads that come at once share one catalogue read.
 */
#include "serve/archive_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

#include "availability/availability.h"
#include "availability/plot.h"
#include "catalogue/channel_extents.h"
#include "seed/served_channels.h"
#include "serve/availability_answer.h"
#include "serve/dataselect.h"
#include "serve/fdsn_error.h"
#include "serve/request_stations.h"
#include "serve/start_page.h"
#include "serve/wadl.h"
#include "timecalc/utc_format.h"

namespace {

constexpr const char* kDataselectPath = "/fdsnws/dataselect/1/";
constexpr const char* kAvailabilityPath = "/fdsnws/availability/1/";
constexpr const char* kMiniseedType = "application/vnd.fdsn.mseed";

// Bytes held between the thread that makes a response and the connection that sends it.
constexpr size_t kPipeBytes = 256 * 1024;

// With position 0 compare never throws; a text shorter than the prefix is compared whole and so
// never matches.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The request's parameters: the URL's arguments of a GET, the body of a POST.
FdsnRequest ParametersOf(FdsnService service, const HttpRequest& request) {
    if (request.method == "POST") {
        // Parameters in both places would leave one set unread, so the request is refused with a
        // ParameterError, which Query turns into 400.
        if (!request.arguments.empty())
            throw ParameterError{"a POST takes its parameters in its body, not in the URL"};
        return ParsePostBody(service, request.body);
    }
    return ParseQueryArguments(service, request.arguments);
}

constexpr const char* kPlainType = "text/plain; charset=utf-8";

// The default type is plain UTF-8 text; the start page, its picture and the WADL pass their own.
HttpReply Plain(int status, std::string body, std::string type = kPlainType) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(type);
    return reply;
}

}  // namespace

ArchiveService::ArchiveService(ServiceSettings settings, CataloguePool& pool,
                               const std::atomic<bool>& stop)
    : settings_(std::move(settings)), pool_(pool), stop_(stop) {}

HttpReply ArchiveService::Error(int status, const std::string& detail, const HttpRequest& request,
                                const char* version) const {
    // A 204 carries no body, so no FDSN error text is built for it.
    if (status == 204) return Plain(204, "");
    return Plain(status, FdsnErrorBody(status, detail, settings_.baseUrl + "/",
                                       settings_.baseUrl + request.Url(), version));
}

HttpReply ArchiveService::CatalogueUnavailable(const std::string& driverText,
                                               const HttpRequest& request,
                                               const char* version) const {
    std::string text = driverText;
    // Flattening newlines keeps the driver's text on one log line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (settings_.log) settings_.log("korvane-archive: serve: catalogue: " + text);
    // The client learns only that the catalogue failed; the driver's detail goes to the log alone.
    return Error(503, "the catalogue cannot be reached or read; try again later", request, version);
}

HttpReply ArchiveService::Answer(const HttpRequest& request) {
    const std::string& path = request.path;
    const bool dataselect = StartsWith(path, kDataselectPath);
    const bool availability = StartsWith(path, kAvailabilityPath);
    // Every path outside dataselect, the start page and unknown paths included, reports the
    // availability version in its errors.
    const char* version = dataselect ? kDataselectVersion : kAvailabilityVersion;
    // Checked before any routing, so an unknown path asked with another method gets 405, not 404.
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        HttpReply reply =
            Error(405, "method " + request.method + " is not served", request, version);
        reply.headers.emplace_back("Allow", "GET, POST");
        return reply;
    }
    if (path == "/") return StartPage(request, false);
    if (path == "/availability.svg") return StartPage(request, true);
    if (dataselect || availability) {
        // The method is what follows the service prefix: "/fdsnws/dataselect/1/query" gives
        // "query", while "query/x" matches nothing below and falls through to 404.
        const std::string method =
            path.substr(std::string(dataselect ? kDataselectPath : kAvailabilityPath).size());
        if (method == "version") return Plain(200, std::string(version) + "\n");
        if (method == "application.wadl")
            return Plain(
                200,
                WadlOf(dataselect ? WadlService::kDataselect : WadlService::kAvailability,
                       settings_.baseUrl + (dataselect ? kDataselectPath : kAvailabilityPath)),
                "application/xml");
        if (dataselect && method == "query") return Query(FdsnService::kDataselect, request);
        if (availability && method == "query")
            return Query(FdsnService::kAvailabilityQuery, request);
        // Only availability has an extent method; a dataselect extent gets 404.
        if (availability && method == "extent")
            return Query(FdsnService::kAvailabilityExtent, request);
    }
    return Error(404, "no such resource: " + path, request, version);
}

HttpReply ArchiveService::Stream(const HttpRequest& request, const FdsnRequest& parameters,
                                 const char* version, std::string contentType,
                                 std::shared_ptr<CataloguePool::Lease> lease,
                                 std::function<MakingOutcome(CDatabase&, BytePipe&)> make) {
    // The maker holds the lease through a shared pointer, so the catalogue connection stays leased
    // while the maker runs, even after Stream has returned.
    auto stream = std::make_unique<ResponseStream>(kPipeBytes, [lease, make](BytePipe& pipe) {
        MakingOutcome outcome = make(lease->Database(), pipe);
        // A connection whose catalogue read failed is discarded rather than given back to the
        // pool.
        if (outcome.kind == MakingOutcome::Kind::kCatalogueFailed) lease->Discard();
        *lease = CataloguePool::Lease();  // back to the pool before the last bytes are sent
        return outcome;
    });
    // The status must be settled before any byte is sent, so this waits until making either yields
    // data or ends without any.
    switch (stream->Pipe().WaitForData()) {
        case BytePipe::State::kData: {
            HttpReply reply;
            reply.contentType = std::move(contentType);
            reply.stream = std::move(stream);
            return reply;
        }
        case BytePipe::State::kComplete:
            // Making ended without a byte: nothing matched, and the reply takes the no-data status
            // the request asked for.
            return Error(parameters.nodataStatus, "no data", request, version);
        case BytePipe::State::kFailed:
            break;
    }
    // Reached only once making has failed, so the outcome is final here.
    const MakingOutcome& outcome = stream->Outcome();
    if (outcome.kind == MakingOutcome::Kind::kCatalogueFailed)
        return CatalogueUnavailable(outcome.text, request, version);
    // The run filing the station outlasted lockPatience; the client is told to come back with 503.
    if (outcome.kind == MakingOutcome::Kind::kStationBusy)
        return Error(503, outcome.text, request, version);
    return Error(500, outcome.text, request, version);
}

HttpReply ArchiveService::Query(FdsnService service, const HttpRequest& request) {
    const char* version =
        service == FdsnService::kDataselect ? kDataselectVersion : kAvailabilityVersion;
    try {
        const FdsnRequest parameters = ParametersOf(service, request);
        // The lease is shared because it moves into the maker, which outlives this frame.
        auto lease = std::make_shared<CataloguePool::Lease>(pool_.Acquire());
        std::vector<ChannelExtent> catalogue;
        try {
            // Only the stations the request can name, when its codes say which they are: the
            // channels come in the same order, and every channel that could share a request's
            // codes is among them, so the codes are those the whole list gives.
            const auto stations = RequestStations(parameters, settings_.codes);
            // When the request's codes pin down its stations, only their rows are read; otherwise
            // every channel of the creator.
            catalogue = stations
                            ? ReadChannelExtents(lease->Database(), settings_.creator, *stations)
                            : ReadChannelExtents(lease->Database(), settings_.creator);
        } catch (const CatalogueError& failure) {
            // A failed read may leave the connection unusable, so it does not go back to the pool.
            lease->Discard();
            return CatalogueUnavailable(failure.text, request, version);
        }
        if (service != FdsnService::kDataselect) {
            // The content type follows the report format the parameters choose.
            return Stream(request, parameters, version,
                          ContentTypeOf(ReportOptionsOf(parameters, 0).format), lease,
                          [this, parameters, catalogue](CDatabase& database, BytePipe& pipe) {
                              return WriteAvailability(database, settings_.creator, parameters,
                                                       catalogue, settings_.codes, pipe, stop_);
                          });
        }
        const std::vector<DataselectPart> parts =
            DataselectParts(parameters, ChannelsWithCodes(catalogue, settings_.codes));
        // An empty selection is answered at once, without starting a maker.
        if (parts.empty()) return Error(parameters.nodataStatus, "no data", request, version);
        double seconds = 0;
        // For example two channels of one day each come to 172800 channel-seconds, far below the
        // default limit of 31536000.
        for (const DataselectPart& part : parts)
            seconds += ChannelSeconds(part.channel, part.selection);
        // Refused with 413 before any sample is read, so one request cannot ask for more than
        // maxRequestSeconds.
        if (seconds > settings_.maxRequestSeconds)
            return Error(
                413,
                "the request asks for " + std::to_string(static_cast<long long>(seconds)) +
                    " channel-seconds, more than the " +
                    std::to_string(static_cast<long long>(settings_.maxRequestSeconds)) +
                    " this server answers at once; ask for fewer channels or a shorter window",
                request, version);
        const DataselectSource source{settings_.creator, settings_.dataRoot,
                                      settings_.lockPatience};
        return Stream(request, parameters, version, kMiniseedType, lease,
                      [this, source, parameters, parts](CDatabase& database, BytePipe& pipe) {
                          return WriteDataselect(database, source, parameters, parts, pipe, stop_);
                      });
    } catch (const ParameterError& error) {
        return Error(400, error.text, request, version);
    } catch (const CDBException& error) {
        return CatalogueUnavailable(error.m_strError, request, version);
    }
}

HttpReply ArchiveService::StartPage(const HttpRequest& request, bool picture) {
    // Loads that come while a build of the same runs share it: the page reads every row.
    const BuiltPage page = (picture ? pictureFlight_ : pageFlight_).Get([this, picture] {
        return BuildStartPage(picture);
    });
    // On 503 the body holds the driver's text, which CatalogueUnavailable logs rather than shows.
    if (page.status == 503) return CatalogueUnavailable(page.body, request, kAvailabilityVersion);
    if (page.status == 500) return Error(500, page.body, request, kAvailabilityVersion);
    return Plain(page.status, page.body, page.contentType);
}

ArchiveService::BuiltPage ArchiveService::BuildStartPage(bool picture) {
    try {
        CataloguePool::Lease lease = pool_.Acquire();
        std::vector<ChannelExtent> catalogue;
        // The plot is filled by ReadAvailability below and gives both the picture and each
        // channel's coverage.
        AvailabilityPlot plot(std::nullopt, std::nullopt);
        try {
            catalogue = ReadChannelExtents(lease.Database(), settings_.creator);
        } catch (const CatalogueError& failure) {
            lease.Discard();
            return {503, "", failure.text};
        }
        // A request with only the creator set asks for all of the creator's availability.
        AvailabilityRequest everything;
        everything.creator = settings_.creator;
        const AvailabilityResult result = ReadAvailability(&lease.Database(), everything, &plot);
        // A failed read may leave the connection unusable, so the lease is discarded and the page
        // answers 503.
        if (!result.read) {
            lease.Discard();
            return {503, "", result.error};
        }
        if (picture) {
            // Without plotted rows there is no picture to draw, so the reply is 204.
            if (plot.RowCount() == 0) return {204, kPlainType, ""};
            std::string svg, error;
            const bool drawn = plot.Write(
                PictureFormat::kSvg,
                [&svg](const unsigned char* data, size_t size) {
                    svg.append(reinterpret_cast<const char*>(data), size);
                    return true;
                },
                &error);
            if (!drawn) return {500, "", "the picture cannot be drawn: " + error};
            return {200, "image/svg+xml", std::move(svg)};
        }
        StartPageFacts facts;
        facts.baseUrl = settings_.baseUrl;
        // Channels without SEED codes are listed apart as unserved, with the reason the codes
        // give.
        ServedChannels served(&settings_.codes);
        for (const ChannelExtent& channel : catalogue) {
            const ChannelCodes& codes = served.Admit(channel.station, channel.channel);
            if (!codes.codes) {
                facts.unserved.push_back({{channel.station, channel.channel}, codes});
                continue;
            }
            StartPageChannel row;
            row.codes = *codes.codes;
            // Times are rounded to whole microseconds before being formatted as UTC.
            row.earliestUs = std::llround(channel.earliest * 1e6);
            row.earliest = FormatUtc(row.earliestUs);
            row.latest = FormatUtc(std::llround(channel.latest * 1e6));
            const auto drawn = plot.Rows().find({channel.station, channel.channel});
            if (drawn != plot.Rows().end()) {
                // Coverage is shown with two decimals: 9876 hundredths gives "98.76".
                const int64_t hundredths = plot.CoverageHundredths(drawn->second);
                char text[32];
                std::snprintf(text, sizeof text, "%lld.%02lld",
                              static_cast<long long>(hundredths / 100),
                              static_cast<long long>(hundredths % 100));
                row.coverage = text;
            }
            facts.channels.push_back(std::move(row));
        }
        // Rows are ordered by network, station, location and channel, so the first row's start
        // seeds the form below.
        std::sort(facts.channels.begin(), facts.channels.end(),
                  [](const StartPageChannel& a, const StartPageChannel& b) {
                      return std::tie(a.codes.network, a.codes.station, a.codes.location,
                                      a.codes.channel) < std::tie(b.codes.network, b.codes.station,
                                                                  b.codes.location,
                                                                  b.codes.channel);
                  });
        if (!facts.channels.empty()) {
            // A minute from the first whole second of the first channel's data.
            const UtcMicros earliest = facts.channels.front().earliestUs;
            // This rounds the earliest time up to a whole second: 10500000 µs gives 11 s, so the
            // form spans 11 s to 71 s; an exact second stays as it is.
            const UtcMicros from = (earliest / kMicrosecondsPerSecond +
                                    (earliest % kMicrosecondsPerSecond > 0 ? 1 : 0)) *
                                   kMicrosecondsPerSecond;
            facts.formStart = FormatUtc(from);
            facts.formEnd = FormatUtc(from + 60 * kMicrosecondsPerSecond);
        }
        return {200, "text/html; charset=utf-8", StartPageHtml(facts)};
    } catch (const CDBException& error) {
        // Driver exceptions from taking the lease or reading rows make the page answer 503.
        return {503, "", error.m_strError};
    }
}
