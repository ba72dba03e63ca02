// page NAME poll: the page's real-time read set, once or every SECONDS,
// printed or logged to CSV, until the count is done or Ctrl-C.
#include <chrono>

#include "app/value_log.h"
#include "cli/internal.h"
#include "cli/stop_signals.h"

namespace veltrano::cli::internal {
namespace {

using Steady = std::chrono::steady_clock;

void NoteResult(FILE* err, uint8_t r) { std::fprintf(err, "veltrano-cli: result %d: %s\n", r, DescribeResult(r)); }

}  // namespace

int PollCommand(Console& console, pages::DevicePage& page, const Options& o, FILE* out, FILE* err) {
    const PollOptions& p = o.poll;
    const bool repeated = p.everyGiven || p.countGiven;
    // --every alone polls until stopped; neither polls once, as the window's one tick.
    const long long ticks = p.countGiven ? p.count : p.everyGiven ? 0 : 1;
    const auto period = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(p.seconds));
    Link& link = console.link();

    app::CsvLog log;
    std::string error;
    app::TickSampler sampler(page);
    if (p.csv && (p.csvPath.empty() || p.csvPath == "-")) {
        log.Attach(out);
        if (!log.WriteHeader(sampler.columns(), &error)) {
            std::fprintf(err, "veltrano-cli: writing the log failed: %s\n", error.c_str());
            return kWriteError;
        }
    } else if (p.csv) {
        // A log that is there already is continued, never emptied without a word.
        switch (log.OpenFor(p.csvPath, sampler.columns(), p.overwrite, &error)) {
            case app::CsvLog::Start::Created: break;
            case app::CsvLog::Start::Appended:
                std::fprintf(err, "veltrano-cli: appending to %s\n", p.csvPath.c_str());
                break;
            case app::CsvLog::Start::OtherHeader:
                std::fprintf(err, "veltrano-cli: cannot log to %s: %s (--overwrite replaces it)\n", p.csvPath.c_str(),
                             error.c_str());
                return kRefusedInput;
            case app::CsvLog::Start::Failed:
                std::fprintf(err, "veltrano-cli: cannot write the log: %s\n", error.c_str());
                return kCannotCreate;
        }
    }

    StopSignals stop;
    // A stop during a tick lets the transaction under way end, then closes
    // the port so that the rest of the tick's reads return at once; that
    // tick's row is not logged, since it was not read.
    bool cut = false;
    app::OutcomeTap stopper(link, [&](const Outcome&) {
        if (stop.stopped() && link.portOpen) {
            link.portOpen = false;
            cut = true;
        }
    });

    // A device that goes away is said once, looked for once a second, and
    // said again when it is back; its ticks meanwhile are empty rows.
    app::LinkWatch& watch = console.main().watch();
    watch.news = [err](app::LinkWatch::Event, const std::string& text) {
        std::fprintf(err, "veltrano-cli: %s: %s\n", app::IsoTime(std::chrono::system_clock::now()).c_str(),
                     text.c_str());
    };

    uint8_t worst = kResultOk;
    long long done = 0, failed = 0;
    Steady::time_point next = Steady::now();
    while (!stop.stopped() && (ticks == 0 || done < ticks)) {
        if (repeated) watch.Check();
        const app::Sample s = app::RunTick(page, sampler);
        if (cut) break;
        ++done;
        if (p.csv) {
            if (!log.WriteRow(s, &error)) {
                std::fprintf(err, "veltrano-cli: writing the log failed: %s\n", error.c_str());
                return kWriteError;
            }
        } else {
            if (done > 1) std::fputc('\n', out);
            std::vector<int> blank;
            for (size_t i = 0; i < s.values.size(); ++i)
                if (s.failed[i]) blank.push_back(sampler.columns()[i].edit);
            PrintRows(page, out, repeated ? blank : std::vector<int>{});
            std::fflush(out);
        }
        if (s.reads == 0) {
            std::fprintf(err, "%s reads nothing in real time.\n", page.className().c_str());
            break;  // nothing to wait for
        }
        if (s.worst != kResultOk) {
            ++failed;
            if (worst == kResultOk || s.worst < worst) worst = s.worst;
            if (repeated && !watch.gone())
                std::fprintf(err, "veltrano-cli: %s: result %d: %s\n", app::IsoTime(s.time).c_str(), s.worst,
                             DescribeResult(s.worst));
        }
        if (ticks != 0 && done >= ticks) break;
        // A tick that overran its period is followed at once, without a burst to catch up.
        next += period;
        if (next < Steady::now()) next = Steady::now();
        if (!stop.WaitUntil(next)) break;
    }
    if (!log.Close(&error)) {
        std::fprintf(err, "veltrano-cli: writing the log failed: %s\n", error.c_str());
        return kWriteError;
    }
    if (worst != kResultOk) {
        if (!repeated)
            NoteResult(err, worst);
        else
            std::fprintf(err, "veltrano-cli: result %d: %s (%lld of %lld ticks failed)\n", worst, DescribeResult(worst),
                         failed, done);
    }
    return worst;
}

}  // namespace veltrano::cli::internal
