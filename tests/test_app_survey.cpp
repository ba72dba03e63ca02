// The survey of the bus against simulated buses: in memory, timed on the
// memory line's clock; and the whole sweep once on a pseudo-terminal, timed
// on the wall.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "app/survey.h"
#include "modbus/exchange.h"
#include "support/sim_link.h"

namespace veltrano {
namespace {

using app::Survey;
using app::SurveyHit;
using app::SurveyPlan;
using test::DeviceAt;
using test::ProfileAt;
using Bus = std::vector<sim::Device::Config>;
using BusLink = test::SimLinkOn<sim::MemoryLine>;

// Each hit as the command line prints it.
std::vector<std::string> Said(const std::vector<SurveyHit>& hits) {
    std::vector<std::string> out;
    for (const SurveyHit& h : hits) out.push_back(app::DescribeHit(h, 0));
    return out;
}
using Lines = std::vector<std::string>;

SurveyPlan Plan(std::vector<uint32_t> rates, uint8_t from = 1, uint8_t to = 247) {
    SurveyPlan p;
    p.rates = std::move(rates);
    p.from = from;
    p.to = to;
    return p;
}

TEST(Survey, FindsEveryDeviceOfTheBusAtItsRateAndSaysSoAsItGoes) {
    BusLink s(Bus{DeviceAt(7, 4800), ProfileAt("waterleak", 12, 9600), DeviceAt(3, 2400), DeviceAt(30, 19200)});
    s.sim.device(0).SetRegister(0, 255);
    s.sim.device(2).SetRegister(0, 0xFFFE);
    s.link.deviceAddress = 99;
    std::vector<std::string> progress;
    s.link.progress = [&](const std::string& step) { progress.push_back(step); };
    Survey survey(s.link, s.sim.path());
    std::vector<std::string> foundAt;  // the step under way when each was told
    survey.found = [&](const SurveyHit&) { foundAt.push_back(progress.back()); };

    EXPECT_EQ(survey.Run(), Survey::Outcome::Done);
    EXPECT_EQ(Said(survey.devices()),
              (Lines{"address 3 at 2400 baud: register 0 = 65534", "address 7 at 4800 baud: register 0 = 255",
                     "address 12 at 9600 baud: exception 02 (illegal data address)"}));
    EXPECT_TRUE(survey.garbledReplies().empty());
    EXPECT_EQ(foundAt, (std::vector<std::string>{"2400 baud: address 3 of 247", "4800 baud: address 7 of 247",
                                                 "9600 baud: address 12 of 247"}));
    ASSERT_EQ(progress.size(), 3u * 247u);
    EXPECT_EQ(progress.front(), "2400 baud: address 1 of 247");
    EXPECT_EQ(progress.back(), "9600 baud: address 247 of 247");
    EXPECT_EQ(s.sim.noiseCount(), 3u * 247u * 3u) << "every request reaches the three devices at other rates";
    EXPECT_TRUE(s.link.portOpen);
    EXPECT_EQ(s.link.wire().baudRate(), 9600u) << "left at the last rate tried";
    EXPECT_EQ(s.link.deviceAddress, 99) << "the survey addresses each request itself";

    // Choosing one: the port at its rate, the device addressed.
    ASSERT_TRUE(app::UseFound(s.link, s.sim.path(), survey.devices()[1]));
    int16_t v = 0;
    EXPECT_EQ(s.master.ReadRegister(0, &v), kResultOk);
    EXPECT_EQ(v, 255);
    EXPECT_EQ(s.link.wire().baudRate(), 4800u);
}

// A reply that fails its checks means something answered there, but it is
// not a device; the devices beside it are still found.
TEST(Survey, GarbledRepliesAreListedApartFromTheDevices) {
    using K = sim::Fault::Kind;
    struct Case {
        const char* what;
        Bus bus;  // the first device is at 2 and answers clean
        sim::Fault fault;
        std::string garbled;
    };
    const std::vector<Case> cases = {
        {"two devices at one address",
         {DeviceAt(2, 9600), DeviceAt(5, 9600), DeviceAt(5, 9600)},
         {},
         "address 5 at 9600 baud: garbled reply (CRC mismatch)"},
        {"a CRC that does not check",
         {DeviceAt(2, 9600), DeviceAt(5, 9600)},
         {K::BadCrc},
         "address 5 at 9600 baud: garbled reply (CRC mismatch)"},
        {"a reply from another address",
         {DeviceAt(2, 9600), DeviceAt(5, 9600)},
         {K::WrongAddress},
         "address 5 at 9600 baud: garbled reply (reply from address 6, not 5)"},
        {"noise before the reply",
         {DeviceAt(2, 9600), DeviceAt(5, 9600)},
         {K::Noise, 3},
         "address 5 at 9600 baud: garbled reply (reply from address 226, not 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusLink s(c.bus);
        s.sim.device(1).SetFault(c.fault);
        Survey survey(s.link, s.sim.path(), Plan({9600}, 1, 8));
        std::vector<SurveyHit> told;
        survey.garbled = [&](const SurveyHit& h) { told.push_back(h); };
        EXPECT_EQ(survey.Run(), Survey::Outcome::Done);
        EXPECT_EQ(Said(survey.devices()), Lines{"address 2 at 9600 baud: register 0 = 0"});
        EXPECT_EQ(Said(survey.garbledReplies()), Lines{c.garbled});
        EXPECT_EQ(Said(told), Lines{c.garbled});
    }
}

// A dead address costs one short wait, not the exchange's half second; a
// device still answers within it. Line time of the memory line.
TEST(Survey, ADeadAddressCostsOneShortWait) {
    struct Case {
        uint32_t baud;
        bool byLength;
        double deadMs;
    };
    const Case cases[] = {{9600, false, 54}, {4800, false, 74}, {2400, false, 112},
                          {9600, true, 24},  {4800, true, 44},  {2400, true, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + (c.byLength ? " by length" : " by silence"));
        BusLink s(DeviceAt(2, c.baud));
        s.link.wire().SetCompletionByLength(c.byLength);
        auto cost = [&](uint8_t address, size_t* found) {
            Survey survey(s.link, s.sim.path(), Plan({c.baud}, address, address));
            const double before = s.sim.nowMs();
            survey.Run();
            *found = survey.devices().size();
            return s.sim.nowMs() - before;
        };
        size_t found = 0;
        EXPECT_EQ(cost(1, &found), c.deadMs);
        EXPECT_EQ(found, 0u);
        EXPECT_LT(cost(2, &found), c.deadMs);
        EXPECT_EQ(found, 1u);
    }
}

// The budget: 1..247 at 9600 in at most 15 s of line time, whichever way
// replies end.
TEST(Survey, TheWholeRangeAt9600FitsItsBudget) {
    for (bool byLength : {false, true}) {
        SCOPED_TRACE(byLength ? "by length" : "by silence");
        BusLink s(Bus{ProfileAt("kanban", 1, 9600), ProfileAt("co2", 7, 9600), ProfileAt("ph", 12, 9600)});
        s.link.wire().SetCompletionByLength(byLength);
        Survey survey(s.link, s.sim.path(), Plan({9600}));
        survey.Run();
        EXPECT_EQ(survey.devices().size(), 3u);
        EXPECT_LE(s.sim.nowMs(), 15000);
    }
}

TEST(Survey, CancelEndsItBeforeTheNextAddressAndKeepsWhatWasFound) {
    BusLink s(Bus{DeviceAt(2, 4800), DeviceAt(5, 9600), DeviceAt(9, 9600)});
    std::atomic<bool> cancel{false};
    s.link.cancel = &cancel;
    Survey survey(s.link, s.sim.path(), Plan({4800, 9600}, 1, 20));
    survey.found = [&](const SurveyHit& h) {
        if (h.address == 5) cancel = true;
    };
    EXPECT_THROW(survey.Run(), Cancelled);
    EXPECT_EQ(Said(survey.devices()),
              (Lines{"address 2 at 4800 baud: register 0 = 0", "address 5 at 9600 baud: register 0 = 0"}));
    EXPECT_EQ(s.sim.requestCount(), 20u + 5u) << "nothing sent after the cancel";
    EXPECT_TRUE(s.link.portOpen);
    EXPECT_EQ(s.link.wire().baudRate(), 9600u) << "left at the rate under way";
}

TEST(Survey, APortThatWillNotOpenEndsIt) {
    BusLink s(DeviceAt(2, 9600));
    Survey survey(s.link, "sim:elsewhere");
    EXPECT_EQ(survey.Run(), Survey::Outcome::PortFailed);
    EXPECT_FALSE(survey.openError().empty());
    EXPECT_EQ(s.sim.requestCount(), 0u);
}

#ifndef _WIN32  // the budget is the Linux serial port's; under wine the bridge adds its own time
// The sweep on a pseudo-terminal through the serial port, timed on the wall.
TEST(WireSurvey, TheWholeRangeAt9600FitsItsBudgetOnThePort) {
    test::WireLink s(Bus{ProfileAt("kanban", 1, 9600), ProfileAt("co2", 7, 9600), ProfileAt("ph", 12, 9600)});
    Survey survey(s.link, s.sim.path(), Plan({9600}));
    const auto t0 = std::chrono::steady_clock::now();
    survey.Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(survey.devices().size(), 3u);
    EXPECT_LE(seconds, 15.0);
}
#endif

}  // namespace
}  // namespace veltrano
