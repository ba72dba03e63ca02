// veltrano-sim: a simulated RS-485 device, or a bus of several, on a pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modbus/numbers.h"
#include "sim/simulator.h"

using namespace veltrano;
using namespace veltrano::sim;

namespace {

// Goes to stdout for --help and to stderr after a bad argument.
void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: veltrano-sim [--address N] [--baud N] [--profile NAME] [--dialect short|broadcast|zero]...\n"
                 "                    [--reg R=V]... [--u32 R=V]... [--float R=X]... [--link PATH]\n"
                 "                    [--fault KIND[=N]] [--fault-count N] [--parity N] [--line-format A,B]\n"
                 "                    [--turnaround MS] [--no-pacing] [--verbose] | --list-profiles\n"
                 "       veltrano-sim --bus PROFILE@ADDRESS[:BAUD],... [the options above but --address,\n"
                 "                    --baud and --profile]\n"
                 "--bus: several devices on one line, each with its profile, address and rate (default the\n"
                 "       profile's), answering only its own address (e.g. --bus kanban@1,co2@7:4800,ph@12);\n"
                 "       --dialect, --reg, --u32, --float, --fault, --parity and --line-format apply to every\n"
                 "       device; replies of several devices at once (broadcast, short frame) collide\n"
                 "fault kinds: silent, bad-crc, wrong-address, exception[=CODE], split=MS, delay=MS, noise=N,\n"
                 "             echo-mismatch\n");
}

// Splits at the first '=', so "5=7" gives "5" and "7". With no '=' it fails, and the option is
// then reported as a bad argument.
bool SplitPair(const std::string& arg, std::string* a, std::string* b) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    *a = arg.substr(0, eq);
    *b = arg.substr(eq + 1);
    return true;
}

// Reads KIND or KIND=N into kind and param. A missing N leaves param at 0; a non-integer N or an
// unknown kind fails. Replace and None cannot be named here, and count is left untouched.
bool ParseFault(const std::string& text, Fault* f) {
    std::string kind = text, param;
    if (const size_t eq = text.find('='); eq != std::string::npos) {
        kind = text.substr(0, eq);
        param = text.substr(eq + 1);
    }
    long long n = 0;
    if (!param.empty() && !ParseInteger(param, &n)) return false;
    f->param = static_cast<int>(n);
    if (kind == "silent")
        f->kind = Fault::Kind::Silent;
    else if (kind == "bad-crc")
        f->kind = Fault::Kind::BadCrc;
    else if (kind == "wrong-address")
        f->kind = Fault::Kind::WrongAddress;
    else if (kind == "exception")
        f->kind = Fault::Kind::Exception;
    else if (kind == "split")
        f->kind = Fault::Kind::Split;
    else if (kind == "delay")
        f->kind = Fault::Kind::Delay;
    else if (kind == "noise")
        f->kind = Fault::Kind::Noise;
    else if (kind == "echo-mismatch")
        f->kind = Fault::Kind::EchoMismatch;
    else
        return false;
    return true;
}

// PROFILE@ADDRESS[:BAUD],... ; the reason when it is not.
bool ParseBus(const std::string& text, std::vector<Device::Config>* bus, std::string* why) {
    // Items are split on commas. The loop runs while at <= size, so an empty text or a trailing
    // comma yields an empty item, which fails the '@' check. Example: "co2@7:4800" takes the co2
    // profile, address 7 and 4800 baud, while "ph@12" keeps the profile's own rate.
    size_t at = 0;
    while (at <= text.size()) {
        // When no comma is left, find returns npos; clamping it to the size makes the last item
        // run to the end and moves at past the size, which ends the loop.
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        at = comma + 1;
        const size_t sign = item.find('@');
        if (sign == std::string::npos) {
            *why = "'" + item + "' is not PROFILE@ADDRESS[:BAUD]";
            return false;
        }
        Device::Config c;
        c.profile = FindProfile(item.substr(0, sign));
        if (!c.profile) {
            *why = "no profile '" + item.substr(0, sign) + "' (see --list-profiles)";
            return false;
        }
        const std::string rest = item.substr(sign + 1);
        const size_t colon = rest.find(':');
        long long n = 0;
        // Without a ':', substr with npos takes the whole rest as the address.
        if (!ParseInteger(rest.substr(0, colon), &n) || n < 1 || n > 255) {
            *why = "'" + item + "': the address must be 1..255";
            return false;
        }
        c.address = static_cast<uint8_t>(n);
        c.baud = c.profile->baud;
        if (colon != std::string::npos) {
            // Any rate from 1 to 99999999 is accepted here.
            if (!ParseInteger(rest.substr(colon + 1), &n) || n <= 0 || n >= 100000000) {
                *why = "'" + item + "': the rate must be a number of bits per second";
                return false;
            }
            c.baud = static_cast<uint32_t>(n);
        }
        // Each bus device starts with its profile's dialects; main replaces them only when
        // --dialect is given.
        c.dialects = c.profile->dialects;
        bus->push_back(c);
    }
    return true;
}

}  // namespace

// Parses the options, builds a single device config or a bus of them, starts the simulator, then
// blocks until SIGINT, SIGTERM or SIGHUP. It exits 0 after a signal, --help or --list-profiles; 64
// for bad usage; and 1 when the simulator fails to start.
int main(int argc, char** argv) {
    Device::Config config;
    bool addressGiven = false, baudGiven = false;
    uint8_t dialects = 0;
    bool dialectGiven = false;
    std::string link;
    Fault fault;
    // -1 is passed on as Fault::count, where it means every reply.
    int faultCount = -1;
    // -1 leaves the simulator's own turnaround in place.
    int turnaround = -1;
    bool pacing = true, verbose = false;
    struct Set {
        uint16_t reg;
        uint16_t value;
    };
    std::vector<Set> sets;
    std::vector<Device::Config> bus;
    bool profileGiven = false;

    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following argument as the value. At the end of the list it fails, which
        // sends the option to the bad-argument report.
        auto next = [&](std::string* v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v, r, x;
        long long n;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--list-profiles") {
            // Lists the profiles and exits at once, whatever else was given.
            for (const Profile& p : AllProfiles())
                std::printf("%-16s %s (address %d, %u baud)\n", p.name, p.description, p.address, p.baud);
            return 0;
        } else if (a == "--address" && next(&v) && ParseInteger(v, &n) && n >= 1 && n <= 255) {
            config.address = static_cast<uint8_t>(n);
            addressGiven = true;
        } else if (a == "--baud" && next(&v) && ParseInteger(v, &n) && n > 0) {
            config.baud = static_cast<uint32_t>(n);
            baudGiven = true;
        } else if (a == "--profile" && next(&v)) {
            // An unknown profile gets its own message instead of the generic bad-argument report.
            config.profile = FindProfile(v);
            profileGiven = true;
            if (!config.profile) {
                std::fprintf(stderr, "veltrano-sim: no profile '%s' (see --list-profiles)\n", v.c_str());
                return 64;
            }
        } else if (a == "--bus" && next(&v)) {
            std::string why;
            if (!ParseBus(v, &bus, &why)) {
                std::fprintf(stderr, "veltrano-sim: --bus: %s\n", why.c_str());
                return 64;
            }
        } else if (a == "--dialect" && next(&v) && (v == "short" || v == "broadcast" || v == "zero")) {
            // Repeated --dialect options add up: short and broadcast together set both bits.
            dialects |= v == "short" ? kDialectShort : v == "broadcast" ? kDialectBroadcast : kDialectZero;
            dialectGiven = true;
        } else if (a == "--reg" && next(&v) && SplitPair(v, &r, &x)) {
            Set s;
            if (!ParseRegister(r, &s.reg) || !ParseValue16(x, &s.value)) goto bad;
            sets.push_back(s);
        } else if (a == "--u32" && next(&v) && SplitPair(v, &r, &x)) {
            uint16_t reg;
            uint32_t val;
            // 0xFFFF is refused because the low word would wrap to register 0. The high word goes
            // to R and the low word to R+1: a value of 305419896 (0x12345678) stores 0x1234 at R
            // and 0x5678 at R+1.
            if (!ParseRegister(r, &reg) || reg == 0xFFFF || !ParseValue32(x, &val)) goto bad;
            sets.push_back({reg, static_cast<uint16_t>(val >> 16)});
            sets.push_back({static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(val & 0xFFFF)});
        } else if (a == "--float" && next(&v) && SplitPair(v, &r, &x)) {
            uint16_t reg;
            double d;
            if (!ParseRegister(r, &reg) || reg == 0xFFFF || !ParseDouble(x, &d)) goto bad;
            // The value is narrowed to single precision, and its bits are stored in the same word
            // order: 1.0 gives 0x3F80 at R and 0x0000 at R+1.
            const float f = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            sets.push_back({reg, static_cast<uint16_t>(bits >> 16)});
            sets.push_back({static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(bits & 0xFFFF)});
        } else if (a == "--link" && next(&v)) {
            link = v;
        } else if (a == "--fault" && next(&v) && ParseFault(v, &fault)) {
        } else if (a == "--fault-count" && next(&v) && ParseInteger(v, &n) && n >= 0) {
            faultCount = static_cast<int>(n);
        } else if (a == "--parity" && next(&v) && ParseInteger(v, &n) && n >= 0 && n <= 255) {
            config.parity = static_cast<uint8_t>(n);
        } else if (a == "--line-format" && next(&v) && v.find(',') != std::string::npos) {
            long long p, q;
            const size_t comma = v.find(',');
            if (!ParseInteger(v.substr(0, comma), &p) || !ParseInteger(v.substr(comma + 1), &q)) goto bad;
            config.lineFormat3 = static_cast<uint8_t>(p);
            config.lineFormat4 = static_cast<uint8_t>(q);
        } else if (a == "--turnaround" && next(&v) && ParseInteger(v, &n) && n >= 0) {
            turnaround = static_cast<int>(n);
        } else if (a == "--no-pacing") {
            pacing = false;
        } else if (a == "--verbose" || a == "-v") {
            verbose = true;
        } else {
            goto bad;
        }
        // continue skips the bad label, which only the gotos and the final else reach.
        continue;
    bad:
        std::fprintf(stderr, "veltrano-sim: bad argument '%s'\n", a.c_str());
        Usage(stderr);
        return 64;
    }

    // The check runs after all options are read, so the order of --bus and --address does not
    // matter.
    if (!bus.empty() && (addressGiven || baudGiven || profileGiven)) {
        std::fprintf(stderr,
                     "veltrano-sim: --bus names each device's profile, address and rate; "
                     "--address, --baud and --profile do not go with it\n");
        Usage(stderr);
        return 64;
    }
    // Profile values fill in only what was not given on the command line, whatever the option
    // order.
    if (config.profile) {
        if (!addressGiven) config.address = config.profile->address;
        if (!baudGiven) config.baud = config.profile->baud;
        if (!dialectGiven) dialects = config.profile->dialects;
    }
    // With neither a profile nor --dialect, the single device gets dialects 0.
    config.dialects = dialects;
    // With no --bus, the one config becomes a bus of one, so the code below treats both cases
    // alike.
    if (bus.empty()) bus.push_back(config);
    for (Device::Config& c : bus) {
        // Parity and line format are copied to every device even when they were not given, so each
        // device gets the defaults held in config.
        if (dialectGiven) c.dialects = dialects;
        c.parity = config.parity;
        c.lineFormat3 = config.lineFormat3;
        c.lineFormat4 = config.lineFormat4;
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Threads started later inherit this mask, so these signals stay pending for sigwait instead
    // of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Simulator simulator(bus);
    // count is set even when no --fault was given; a fault is installed only when it has a kind.
    fault.count = faultCount;
    for (size_t i = 0; i < simulator.deviceCount(); ++i) {
        // Registers are set in command-line order, so a later value for the same register wins.
        for (const Set& s : sets) simulator.device(i).SetRegister(s.reg, s.value);
        if (fault.kind != Fault::Kind::None) simulator.device(i).SetFault(fault);
    }
    if (turnaround >= 0) simulator.SetTurnaroundMs(turnaround);
    simulator.SetPacing(pacing);
    if (verbose) simulator.SetVerbose([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });

    std::string error;
    if (!simulator.Start(&error, link)) {
        std::fprintf(stderr, "veltrano-sim: %s\n", error.c_str());
        return 1;
    }
    // The path is the only line on stdout. It is flushed at once, so a reader on a pipe gets it
    // before the process blocks.
    std::printf("%s\n", simulator.path().c_str());
    std::fflush(stdout);
    if (verbose)
        for (const Device::Config& c : bus)
            std::fprintf(stderr, "device address %d, %u baud%s%s%s%s\n", c.address, c.baud,
                         c.profile ? ", profile " : "", c.profile ? c.profile->name : "",
                         (c.dialects & kDialectShort) ? ", short frames" : "",
                         (c.dialects & (kDialectBroadcast | kDialectZero)) ? ", communication registers" : "");

    int sig = 0;
    // Waits for any one of the three signals, then stops the simulator and exits 0.
    sigwait(&stopSignals, &sig);
    simulator.Stop();
    return 0;
}
