// survey: every address at every rate asked once; the devices found on
// stdout as they are found, progress on stderr, Ctrl-C ends it.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/internal.h"
#include "cli/stop_signals.h"
#include "modbus/exchange.h"

namespace veltrano::cli::internal {
namespace {

bool IsTerminal(FILE* f) {
#ifdef _WIN32
    const int fd = _fileno(f);
    return fd >= 0 && _isatty(fd);
#else
    const int fd = ::fileno(f);
    return fd >= 0 && ::isatty(fd);
#endif
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int SurveyCommand(const Options& o, FILE* out, FILE* err) {
    const std::unique_ptr<Link> owner = MakeLink(o);
    Link& link = *owner;
    link.StartReceiving();
    Observe(link, o.trace, err, nullptr);
    StopSignals stop;
    link.cancel = stop.flag();

    // On a terminal the address under way is one line written over; into a
    // pipe or a file only each rate gets a line.
    const bool live = IsTerminal(err);
    bool shown = false;
    auto clearLive = [&] {
        if (!shown) return;
        std::fprintf(err, "\r%60s\r", "");
        shown = false;
    };
    link.activity = [&](const std::string& what) {
        clearLive();
        std::fprintf(err, "veltrano-cli: %s, addresses %d to %d\n", what.c_str(), o.survey.from, o.survey.to);
    };
    if (live)
        link.progress = [&](const std::string& step) {
            std::fprintf(err, "\r%-60s", step.c_str());
            std::fflush(err);
            shown = true;
        };

    app::Survey survey(link, o.port, o.survey);
    survey.found = [&](const app::SurveyHit& hit) {
        clearLive();
        std::fprintf(out, "%s\n", app::DescribeHit(hit, o.survey.reg).c_str());
        std::fflush(out);  // a stop, or a reader of the pipe, sees each one at once
    };
    survey.garbled = [&](const app::SurveyHit& hit) {
        clearLive();
        std::fprintf(err, "veltrano-cli: %s: something answered, not counted\n",
                     app::DescribeHit(hit, o.survey.reg).c_str());
    };

    app::Survey::Outcome outcome = app::Survey::Outcome::Done;
    try {
        outcome = survey.Run();
    } catch (const Cancelled&) {
    }
    clearLive();
    link.StopReceiving();
    link.wire().Close();

    const bool portFailed = outcome == app::Survey::Outcome::PortFailed;
    if (portFailed) std::fprintf(err, "Serial port open failed! %s: %s\n", o.port.c_str(), survey.openError().c_str());
    const size_t devices = survey.devices().size(), garbled = survey.garbledReplies().size();
    if (!portFailed || devices > 0) {
        std::string summary = devices == 0 ? "no device found" : Plural(devices, "device", "devices") + " found";
        if (garbled > 0) summary += ", " + Plural(garbled, "garbled reply", "garbled replies") + " not counted";
        if (stop.stopped()) summary += " (stopped before the end)";
        std::fprintf(out, "%s\n", summary.c_str());
        std::fflush(out);
    }
    if (stop.stopped()) return 128 + stop.signal();
    if (portFailed) return kResultPortClosed;
    return devices > 0 ? 0 : kResultNoReply;
}

}  // namespace veltrano::cli::internal
