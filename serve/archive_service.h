#pragma once
// The archive over the FDSN web services: the routes of the server, each request checked,
// answered from the catalogue (read only) and the segment files under the data root.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "extract/extract_window.h"
#include "serve/catalogue_pool.h"
#include "serve/http_server.h"
#include "serve/request_channels.h"
#include "serve/response_stream.h"
#include "serve/single_flight.h"

struct ServiceSettings {
    std::string creator;   // CREATER of the rows served
    std::string dataRoot;  // where the catalogue paths lie
    std::string baseUrl;   // how clients reach the server, without a trailing "/"
    double maxRequestSeconds = 365.0 * 86400;  // channel-seconds one request may ask for
    // The longest wait for a run filing a station to end (503 when it runs out).
    std::chrono::milliseconds lockPatience = ExtractRequest().lockPatience;
    SeedCodeMap codes{"", {}};  // the SEED codes of the catalogue's channels
    LogLine log;  // where a catalogue failure is told in full (clients learn only that it failed)
};

// Versions of the services, as their `version` method gives them.
inline constexpr const char* kDataselectVersion = "1.1.0";
inline constexpr const char* kAvailabilityVersion = "1.0.0";

class ArchiveService {
  public:
    // Uses `pool` for every catalogue read; `stop` set cuts the responses still streaming.
    ArchiveService(ServiceSettings settings, CataloguePool& pool, const std::atomic<bool>& stop);

    HttpReply Answer(const HttpRequest& request);

  private:
    // What the start page or its picture came to, whoever asked for it: a status and the
    // reply's body, or with 503 (the catalogue failed) or 500 what went wrong.
    struct BuiltPage {
        int status = 200;
        std::string contentType;
        std::string body;
    };

    // The start page, or with `picture` the availability picture it shows (SVG).
    HttpReply StartPage(const HttpRequest& request, bool picture);
    BuiltPage BuildStartPage(bool picture);
    // A query of `service`: checked, the catalogue's channels read, then answered as a stream.
    HttpReply Query(FdsnService service, const HttpRequest& request);
    // Makes the answer with `make` on a thread of its own, holding `lease`, and waits for its
    // first byte: a stream; or no data, 503 or 500 when it ends before any.
    HttpReply Stream(const HttpRequest& request, const FdsnRequest& parameters, const char* version,
                     std::string contentType, std::shared_ptr<CataloguePool::Lease> lease,
                     std::function<MakingOutcome(CDatabase&, BytePipe&)> make);
    HttpReply Error(int status, const std::string& detail, const HttpRequest& request,
                    const char* version) const;
    // 503, the driver's text (already without the password) logged.
    HttpReply CatalogueUnavailable(const std::string& driverText, const HttpRequest& request,
                                   const char* version) const;

    ServiceSettings settings_;
    CataloguePool& pool_;
    const std::atomic<bool>& stop_;
    SingleFlight<BuiltPage> pageFlight_;
    SingleFlight<BuiltPage> pictureFlight_;
};
