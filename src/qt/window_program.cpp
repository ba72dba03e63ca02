/*
 * Turns the command line into WindowOptions and runs the window with them. RunWindowProgram can
 * start a simulated device on a pseudo-terminal and list it first, then builds a LiveWindow, shows
 * its MainWindow and runs its loop until it closes. For pictures, timers press Test Baud Rate,
 * open a page, let the model settle, grab the window to a file and close it. The demo device is
 * stopped only after the LiveWindow is gone.
 */
#include "qt/window_program.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/main_ids.h"
#include "pages/device_page.h"
#include "qt/live_window.h"
#include "sim/simulator.h"

// The icons are compiled into this static library; make sure they are linked.
static void InitResources() { Q_INIT_RESOURCE(veltrano); }

namespace veltrano::qt {

// Returns false after a message on stderr for an unknown argument or a bad value; an option that
// wants a value but comes last also lands in the bad-argument branch, since value() fails. --help
// prints usage and ends the process with 0.
bool ParseWindowOptions(int argc, char** argv, WindowOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--demo") {
            o->demo = true;
            // The profile is optional: the next argument is taken only if it does not start with
            // '-', so "--demo --port x" leaves demoProfile as it was.
            if (i + 1 < argc && argv[i + 1][0] != '-') o->demoProfile = argv[++i];
        } else if (a == "--port" && value(&v)) {
            o->ports.push_back(v);
        } else if (a == "--screenshot" && value(&v)) {
            o->screenshot = v;
        } else if (a == "--scan") {
            o->scan = true;
        } else if (a == "--page" && value(&v)) {
            o->page = v;
        } else if (a == "--real-time") {
            o->realTime = true;
        } else if (a == "--wait-ms" && value(&v)) {
            // atoi gives 0 for text that is not a number.
            o->waitMs = std::atoi(v.c_str());
        } else if (a == "--size" && value(&v)) {
            int w = 0, h = 0;
            char tail = 0;
            // The trailing %c makes any extra text fail: "800x600" scans 2 items, "800x600px"
            // scans 3 and is refused.
            if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0 || w > 10000 || h > 10000) {
                std::fprintf(stderr, "veltrano: --size wants WIDTHxHEIGHT, not '%s'\n", v.c_str());
                return false;
            }
            o->width = w;
            o->height = h;
        } else if (a == "--demo-reg" && value(&v)) {
            unsigned reg = 0;
            long val = 0;
            char tail = 0;
            // Values from -32768 to 65535 are accepted; a negative one is kept as its 16-bit two's
            // complement, so "5=-1" stores 0xFFFF.
            if (std::sscanf(v.c_str(), "%u=%ld%c", &reg, &val, &tail) != 2 || reg > 0xFFFF || val < -32768 ||
                val > 0xFFFF) {
                std::fprintf(stderr, "veltrano: --demo-reg wants REGISTER=VALUE, not '%s'\n", v.c_str());
                return false;
            }
            o->demoRegisters.emplace_back(static_cast<uint16_t>(reg), static_cast<uint16_t>(val & 0xFFFF));
        } else if (a == "--exit-when-shown") {
            o->exitWhenShown = true;
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "usage: veltrano [--demo [PROFILE]] [--port PATH]...\n"
                "  --demo [PROFILE]  a simulated device on a pseudo-terminal, preselected\n"
                "                    (profiles: veltrano-sim --list-profiles; default temhum)\n"
                "  --port PATH       add a port to the list (repeatable)\n"
                "for pictures: --scan --page CLASS --real-time --wait-ms N --size WxH\n"
                "              --demo-reg REG=VALUE --screenshot FILE.png\n");
            std::exit(0);
        } else {
            std::fprintf(stderr, "veltrano: bad argument '%s' (see --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

int RunWindowProgram(int argc, char** argv, const WindowOptions& options) {
    // Taken before QApplication exists, so the time printed for --exit-when-shown includes Qt's
    // startup.
    const auto started = std::chrono::steady_clock::now();
    QApplication qapp(argc, argv);
    InitResources();
    QApplication::setApplicationName(app::kAppName);

    std::unique_ptr<sim::Simulator> demo;
    app::MainOptions mo;
    if (options.demo) {
        const sim::Profile* profile = sim::FindProfile(options.demoProfile);
        if (!profile) {
            std::fprintf(stderr, "veltrano: no demo profile '%s' (see veltrano-sim --list-profiles)\n",
                         options.demoProfile.c_str());
            // 64 for an unknown profile, apart from the 1 of a demo device that fails to start.
            return 64;
        }
        demo = std::make_unique<sim::Simulator>(sim::Device::Config::Of(*profile));
        std::string error;
        if (!demo->Start(&error)) {
            std::fprintf(stderr, "veltrano: cannot start the demo device: %s\n", error.c_str());
            return 1;
        }
        // Set before the window opens, so the first reads already see these values.
        for (const auto& [reg, value] : options.demoRegisters) demo->device().SetRegister(reg, value);
        mo.leadingPorts.push_back(PortEntry{demo->path(), std::string("simulated ") + profile->name});
    }
    for (const std::string& p : options.ports) mo.extraPorts.push_back(PortEntry{p, ""});
    // Network ports named at earlier starts stay listed (not for pictures).
    if (options.screenshot.empty())
        for (const PortEntry& p : MainWindow::NetworkPortsKept()) mo.extraPorts.push_back(p);

    LiveWindow::Options lo;
    lo.main = std::move(mo);
    // Pictures come out the same on every machine and leave its settings alone.
    lo.window.remember = options.screenshot.empty();
    // The demo's pseudo-terminal is made afresh each run.
    lo.window.rememberPort = !options.demo;
    // Turned on for unattended runs, pictures or --exit-when-shown.
    lo.model.autoAnswer = !options.screenshot.empty() || options.exitWhenShown;
    bool ok = false;
    {
        // The scope ends the LiveWindow before the demo device is stopped.
        LiveWindow live(std::move(lo));
        ok = live.Start();
        if (ok) {
            MainWindow& window = live.window();
            window.show();
            // The parser sets width and height together, so width alone decides.
            if (options.width > 0) window.resize(options.width, options.height);
            if (options.exitWhenShown) {
                // A zero-delay shot fires once the loop started by exec runs, after the window is
                // shown.
                QTimer::singleShot(0, &window, [&] {
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                    std::printf("window shown after %.1f ms\n", ms);
                    window.done(0);
                });
            }
            if (!options.screenshot.empty()) {
                // The lambdas capture live, window and options by reference; they stay valid
                // because exec runs inside this scope. Each row with an inquire control is
                // clicked, then Real Time if asked and not yet checked; Settle runs, then waitMs
                // more passes before the grab.
                QTimer::singleShot(50, &window, [&] {
                    if (options.scan) window.Press(window.main(), app::kTestBaudRate);
                    if (!options.page.empty())
                        live.model().Act([&options](app::MainDialog& main) {
                            pages::DevicePage* page = main.ShowPage(options.page);
                            if (!page) return;
                            for (const auto& row : page->Rows())
                                if (row.inquire) page->Click(row.inquire);
                            if (options.realTime && !page->RealTimeChecked()) page->Click(page->realTimeBox());
                        });
                    live.Settle();
                    QTimer::singleShot(options.waitMs, &window, [&] {
                        // QPixmap::save picks the image format from the file's extension.
                        window.grab().save(QString::fromStdString(options.screenshot));
                        window.done(0);
                    });
                });
            }
            window.exec();
        }
    }
    if (demo) demo->Stop();
    // 1 only when the LiveWindow failed to start; how the window closed does not change the
    // result.
    return ok ? 0 : 1;
}

}  // namespace veltrano::qt
