// korvane-archive serve [--listen ADDRESS:PORT] [--threads N] [--max-connections N]
//     [--max-request SECONDS] [--wait SECONDS] [--base-url URL]

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "catalogue/span_rows.h"
#include "cli/archive_session.h"
#include "cli/command_failure.h"
#include "cli/commands.h"
#include "extract/extract_window.h"
#include "platform/file_io.h"
#include "serve/archive_service.h"
#include "serve/catalogue_pool.h"
#include "serve/http_server.h"

namespace {

// How long running responses may go on after SIGTERM or SIGINT before they are cut.
constexpr auto kGracePeriod = std::chrono::seconds(5);

// The default maxRequest is a year of channel-seconds: 365 × 86400 = 31,536,000.
struct ServeOptions {
    std::string listen = "127.0.0.1:8080";
    unsigned threads = 8;
    unsigned maxConnections = 64;
    double maxRequest = 365.0 * 86400;
    double wait = 60;  // seconds
    std::string baseUrl;
};

// ADDRESS:PORT, the address numeric ("[...]" around an IPv6 one).
void ParseListen(const std::string& text, HttpLimits* limits) {
    // Splitting at the last colon leaves the colons of an IPv6 address in the address part.
    // "[::1]:8080" gives "[::1]", unbracketed to "::1", and port "8080".
    const size_t colon = text.rfind(':');
    std::string address = colon == std::string::npos ? "" : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (address.empty() || port.empty() || *end != '\0' || number < 0 || number > 65535)
        UsageError("--listen '" + text + "'", "not ADDRESS:PORT (e.g. 127.0.0.1:8080, [::1]:8080)");
    limits->address = address;
    limits->port = static_cast<uint16_t>(number);
}

// Lines on standard error, one write each, never interleaved.
void WriteLogLine(const std::string& line) {
    // This mutex is shared by every caller: the service's log lambda and the HttpServer's own log
    // lines both end up here.
    static std::mutex mutex;
    const std::string text = line + "\n";
    std::lock_guard lock(mutex);
    platform::WriteFull(STDERR_FILENO, text.data(), text.size());
}

int RunServe(const SharedOptions& shared, const ServeOptions& options) {
    HttpLimits limits;
    ParseListen(options.listen, &limits);
    if (options.threads < 1 || options.threads > 1024)
        UsageError("--threads", "not from 1 to 1024");
    if (options.maxConnections < 1 || options.maxConnections > 65536)
        UsageError("--max-connections", "not from 1 to 65536");
    // The test is negated so that NaN is refused as well as zero and negative values.
    if (!(options.maxRequest > 0)) UsageError("--max-request", "not a number of seconds above 0");
    const std::chrono::milliseconds lockPatience =
        WaitArgument(options.wait, kLongestLockWaitSeconds);
    limits.maxConnections = options.maxConnections;
    // Each client gets half of the total: 64 gives 32 per client. The max keeps at least one,
    // since 1 / 2 is 0.
    limits.perClientConnections = std::max(1u, options.maxConnections / 2);

    const ArchiveSettings settings = ReadArchiveSettings(shared);
    // SIGTERM and SIGINT are taken by this thread alone: blocked before any other starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // A thread created after this call inherits the blocked mask, so the pool's and the server's
    // threads leave these signals to the sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Availability's rows stream from the catalogue instead of being read all before the first.
    CataloguePool pool(StreamingConnectString(settings.database.connect), options.threads);
    {
        // A catalogue that cannot be reached at start is a configuration to mend, not a
        // moment to wait out.
        CDatabase probe;
        try {
            // The probe connection exists only to test reachability and is dropped at the end of
            // the block.
            OpenReadOnly(probe, settings.database.connect);
        } catch (const CDBException& error) {
            throw CommandFailure{kUsageStatus, "catalogue " + settings.database.shownConnect,
                                 CatalogueText(error.m_strError, settings)};
        }
    }
    // This flag is shared by reference with ArchiveService and set only after the grace period.
    std::atomic<bool> stop{false};
    ServiceSettings service;
    service.creator = settings.creator;
    service.dataRoot = settings.dataRoot;
    service.maxRequestSeconds = options.maxRequest;
    service.lockPatience = lockPatience;
    service.codes = SeedCodeMap::Read(settings.primaryFile, settings.fallbackFile);
    // Log lines pass through WithoutPassword before they are written.
    service.log = [&settings](const std::string& line) {
        WriteLogLine(WithoutPassword(line, settings.database.password));
    };
    // The server's handler captures archive by reference. archive can only be built after the
    // server, because the base URL needs server->Port(). The server is reset before archive is
    // destroyed.
    std::unique_ptr<ArchiveService> archive;
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(
            limits, [&archive](const HttpRequest& request) { return archive->Answer(request); },
            WriteLogLine);
    } catch (const std::runtime_error& failure) {
        throw CommandFailure{kUsageStatus, "--listen " + options.listen, failure.what()};
    }
    // An IPv6 address is bracketed again for the URL: "::1" becomes "[::1]".
    const std::string shownAddress =
        limits.address.find(':') != std::string::npos ? "[" + limits.address + "]" : limits.address;
    const std::string localUrl = "http://" + shownAddress + ":" + std::to_string(server->Port());
    service.baseUrl = options.baseUrl.empty() ? localUrl : options.baseUrl;
    while (!service.baseUrl.empty() && service.baseUrl.back() == '/') service.baseUrl.pop_back();
    archive = std::make_unique<ArchiveService>(service, pool, stop);
    WriteLogLine("korvane-archive: serve: listening on " + localUrl + "/ (catalogue " +
                 settings.database.shownConnect + ", data root " + settings.dataRoot + ", " +
                 std::to_string(options.threads) + " threads, " +
                 std::to_string(options.maxConnections) + " connections)");

    int signal = 0;
    // This blocks until SIGTERM or SIGINT arrives; all the serving happens on the server's threads
    // meanwhile.
    sigwait(&stopSignals, &signal);
    server->StopAccepting();
    WriteLogLine(std::string("korvane-archive: serve: ") +
                 (signal == SIGINT ? "SIGINT" : "SIGTERM") + ": no new connections; " +
                 std::to_string(server->OpenConnections()) + " open, given " +
                 std::to_string(kGracePeriod.count()) + " s to finish");
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    // The loop polls every 50 ms until the connections drain or 5 s pass.
    while (server->OpenConnections() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned left = server->OpenConnections();
    // stop is set before server.reset() so that responses still streaming end at their next write
    // instead of holding the shutdown.
    stop = true;  // responses still streaming end at their next write
    server.reset();
    WriteLogLine("korvane-archive: serve: stopped" +
                 (left > 0 ? "; " + std::to_string(left) + " connections cut" : std::string()));
    // The status is 0 even when connections were cut; the count of cut connections appears only in
    // the log line.
    return kDoneStatus;
}

}  // namespace

void AddServeCommand(CommandLine& line) {
    // The options are shared with the run lambda so that they outlive this function while CLI11
    // fills them during Run.
    auto options = std::make_shared<ServeOptions>();
    CLI::App* command = &line.AddCommand(
        "serve",
        "Serves the archive over the FDSN web services (dataselect, availability) and a start "
        "page, reading the catalogue only.",
        [options](const SharedOptions& shared) { return RunServe(shared, *options); });
    command->footer(
        "One access-log line per request on standard error. SIGTERM or SIGINT: no new\n"
        "connections, running responses get 5 s to finish, then status 0. Exit status 2: usage\n"
        "error, bad configuration, catalogue unreachable at start, or the address cannot be used.");
    command->add_option("--listen", options->listen, "address and port to listen on")
        ->type_name("ADDRESS:PORT")
        ->capture_default_str();
    command
        ->add_option("--threads", options->threads,
                     "requests worked on at once (catalogue connections)")
        ->type_name("N")
        ->capture_default_str();
    command
        ->add_option("--max-connections", options->maxConnections,
                     "open connections at once (half of them per client address)")
        ->type_name("N")
        ->capture_default_str();
    command
        ->add_option("--max-request", options->maxRequest,
                     "channel-seconds one dataselect request may ask for (413 above)")
        ->type_name("SECONDS")
        ->capture_default_str();
    command
        ->add_option("--wait", options->wait,
                     "longest wait, in seconds, for a run filing a station to end (503 after)")
        ->type_name("SECONDS")
        ->capture_default_str();
    command
        ->add_option("--base-url", options->baseUrl,
                     "the URL clients reach the server by (behind a proxy); default its own")
        ->type_name("URL");
}
