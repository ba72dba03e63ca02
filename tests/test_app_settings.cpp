// Settings files: the JSON form and its refusals, and save, diff and load
// against simulated devices, through the command line and the core.
#include <gtest/gtest.h>

#include <atomic>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/main_dialog.h"
#include "app/settings_file.h"
#include "cli/commands.h"
#include "pages/page_registry.h"
#include "pages/table_page.h"
#include "sim/memory_line.h"
#include "sim/simulator.h"
#include "support/capture.h"
#include "support/console.h"
#include "support/files.h"
#include "ui/recording_host.h"

namespace veltrano {
namespace {

using test::Capture;
using test::Captured;
using test::Slurp;
using test::Spit;

// Builds a started simulator at address 1 and 9600 baud with the named profile. A failed Start is
// only a non-fatal test failure, so the simulator is still returned and later checks report what
// went wrong.
std::unique_ptr<sim::Simulator> Device(const char* profile) {
    sim::Device::Config c;
    c.address = 1;
    c.baud = 9600;
    c.profile = sim::FindProfile(profile);
    auto s = std::make_unique<sim::Simulator>(c);
    EXPECT_TRUE(s->Start());
    return s;
}

// Puts "--port" with the simulator's path before the given arguments, so each command talks to
// that simulator. It runs the command line and returns its exit code with everything written to
// the output and error streams.
Captured Cli(sim::Simulator& sim, std::vector<std::string> tail) {
    std::vector<std::string> args{"--port", sim.path()};
    args.insert(args.end(), tail.begin(), tail.end());
    return Capture([&](FILE* out, FILE* err) { return cli::Run(args, out, err); });
}

// Class name of the page that most tests here save, diff and load; the command line picks the page
// by this name.
const std::string kKanban = "TemHumKanbanPage";

// Stores the float's IEEE bits across two registers, high word first. For example, 1.5f has the
// bits 0x3FC00000, so reg gets 0x3FC0 and reg + 1 gets 0x0000.
void SetFloat(sim::Simulator& sim, uint16_t reg, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    sim.device().SetRegister(reg, static_cast<uint16_t>(bits >> 16));
    sim.device().SetRegister(static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(bits & 0xFFFF));
}

// The rows cover a non-ASCII unit, a failed mark with a result code and empty text, and a label
// with quotes and a comma that the writer has to escape.
TEST(SettingsFile, JsonRoundTripKeepsEveryField) {
    app::Settings s;
    s.page = "Co2Page";
    s.address = 17;
    s.baud = 4800;
    s.time = "2025-03-01T14:03:07.123+01:00";
    s.typeList = 1237;
    s.typeEntry = "CO2";
    s.rows = {{"Tem Upper", "℃", 48, false, 0, "35.0", {350}},
              {"CO2 Cali", "ppm", 56, true, 2, ""},
              {"Quote \"q\", comma", "", 65535, false, 0, "", {0x3E19, 0x999A}, true}};
    app::Settings back;
    std::string error;
    // Serialises and parses again in one step; the ASSERT stops the test here because the field
    // checks below mean nothing if the parse failed.
    ASSERT_TRUE(app::SettingsFromJson(app::SettingsToJson(s), &back, &error)) << error;
    EXPECT_EQ(back.page, s.page);
    EXPECT_EQ(back.address, s.address);
    EXPECT_EQ(back.baud, s.baud);
    EXPECT_EQ(back.time, s.time);
    EXPECT_EQ(back.typeList, s.typeList);
    EXPECT_EQ(back.typeEntry, s.typeEntry);
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of back.rows.
    ASSERT_EQ(back.rows.size(), s.rows.size());
    for (size_t i = 0; i < s.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.rows[i].label, s.rows[i].label);
        EXPECT_EQ(back.rows[i].unit, s.rows[i].unit);
        EXPECT_EQ(back.rows[i].reg, s.rows[i].reg);
        EXPECT_EQ(back.rows[i].failed, s.rows[i].failed);
        EXPECT_EQ(back.rows[i].result, s.rows[i].result);
        EXPECT_EQ(back.rows[i].text, s.rows[i].text);
        EXPECT_EQ(back.rows[i].words, s.rows[i].words);
        EXPECT_EQ(back.rows[i].reference, s.rows[i].reference);
    }
}

// Each case pairs an input with a piece of the error it must give. Only the piece has to appear,
// so a message may add context around it.
TEST(SettingsFile, AnythingElseIsRefusedWithTheReason) {
    // A valid file up to its rows. Most cases append one bad rows value, so each case tests a
    // single fault.
    const std::string head =
        R"({"format": "veltrano-settings", "version": 1, "page": "TemHumKanbanPage", "address": 1, "baud": 9600,
            "time": "t", )";
    // A row that is valid on its own; the case that lists it twice checks the duplicate (label,
    // register) refusal.
    const std::string row = R"({"label": "Tem Upper", "unit": "", "register": 48, "text": "35.0"})";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not JSON"},
        {"{\"format\": \"veltrano-settings\",", "not JSON: parse error at line 1"},
        {"[1, 2]", "not a settings file"},
        {R"({"format": "other", "version": 1})", "not a settings file"},
        {R"({"format": "veltrano-settings", "version": 2})", "settings version 2"},
        {R"({"format": "veltrano-settings"})", "no settings version"},
        {head + R"("rows": {}})", "\"rows\" must be a list"},
        {head + R"("rows": [1]})", "row 1: must be an object"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48}]})", "either \"text\" or \"failed\""},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": "1", "failed": true}]})",
         "either \"text\" or \"failed\""},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "failed": false}]})",
         "\"failed\" must be true"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 70000, "text": "1"}]})",
         "row 1: \"register\" must be a whole number 0..65535"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": -1, "text": "1"}]})", "\"register\""},
        {head + R"("rows": [{"label": 5, "unit": "", "register": 48, "text": "1"}]})", "\"label\" must be a text"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": 35}]})",
         "\"text\" must be a text"},
        {head + "\"rows\": [" + row + ", " + row + "]}", "row 2: 'Tem Upper' (register 48) is in the file twice"},
        {head + R"("type": {"list": 0, "entry": "x"}, "rows": []})", "\"list\" must be a control id"},
        {R"({"format": "veltrano-settings", "version": 1, "page": "P", "address": 300, "baud": 1, "time": "t",
             "rows": []})",
         "\"address\" must be a whole number 0..255"},
        // A number no double holds aborted the program.
        {R"({"x": 1e400})", "not JSON: number overflow"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 1e400, "text": "1"}]})", "not JSON"},
        // A NUL cut the text: "40\u00000" loaded as 40.
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": "40\u00000"}]})",
         "row 1: \"text\" holds a NUL character"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": "1", "words": [1, 2, 3]}]})",
         "\"words\" must be a list of one or two register words"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": "1", "words": [65536]}]})",
         "\"words\" must be whole numbers 0..65535"},
        {head + R"("rows": [{"label": "Tem Upper", "unit": "", "register": 48, "text": "1", "reference": 1}]})",
         "\"reference\" must be true or false"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        app::Settings s;
        std::string error;
        // Parsing must fail, and the error must name the reason.
        EXPECT_FALSE(app::SettingsFromJson(text, &s, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    // A file far larger than any page's settings is not read in whole.
    const std::string big = ::testing::TempDir() + "/big.json";
    // Spaces are JSON whitespace, so the expected "larger than" message shows that the size is
    // checked before any parsing.
    Spit(big, std::string(app::kSettingsMaxBytes + 10, ' '));
    app::Settings s;
    std::string error;
    // Goes through the file reader rather than the JSON parser, because the size limit applies
    // when the file is read.
    EXPECT_FALSE(app::ReadSettingsFile(big, &s, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

// Save, change the device, diff, load, diff again is empty; then the same
// file commissions a second device.
TEST(WireSettingsCli, SaveDiffLoadAndCloneToAnotherDevice) {
    auto a = Device("kanban");
    const std::string file = ::testing::TempDir() + "/kanban-settings.json";
    // Removes a file left by an earlier run, so the checks below see only what this save wrote.
    std::remove(file.c_str());
    // The page shows this register with one decimal, so 350 is saved as "35.0".
    a->device().SetRegister(48, 350);  // Tem Upper 35.0
    Captured c = Cli(*a, {"page", kKanban, "save", file});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, file + ": 8 rows of TemHumKanbanPage saved\n");
    app::Settings saved;
    std::string error;
    ASSERT_TRUE(app::ReadSettingsFile(file, &saved, &error)) << error;
    EXPECT_EQ(saved.page, kKanban);
    EXPECT_EQ(saved.address, 1u);
    EXPECT_EQ(saved.baud, 9600u);
    ASSERT_EQ(saved.rows.size(), 8u);
    EXPECT_EQ(saved.rows[0].label, "Tem Upper");
    EXPECT_EQ(saved.rows[0].reg, 48);
    EXPECT_EQ(saved.rows[0].text, "35.0");

    // 300 reads as 30.0. Register 81 gets -15 as its two's-complement word 65521, which reads as
    // -1.5.
    a->device().SetRegister(48, 300);
    a->device().SetRegister(81, static_cast<uint16_t>(-15));
    c = Cli(*a, {"page", kKanban, "diff", file});
    EXPECT_EQ(c.code, cli::kDiffers) << c.err;
    // Each line gives the label, the file's value and the device's value, with a trailing tab. The
    // exit status kDiffers marks that at least one row differs.
    EXPECT_EQ(c.out, "Tem Upper\t35.0\t30.0\t\nHum Cali\t0.0\t-1.5\t\n");

    // Empties the request log, so the loop below sees only the frames of the dry run.
    a->TakeRequests();
    c = Cli(*a, {"page", kKanban, "load", file, "--dry-run"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Tem Upper\t35.0\twould set (the device shows 30.0)\n"), std::string::npos) << c.out;
    // Byte 1 of a Modbus frame is the function code, and 0x03 reads holding registers, so no write
    // was sent.
    for (const auto& frame : a->TakeRequests()) EXPECT_EQ(frame[1], 0x03) << "a dry run only reads";

    c = Cli(*a, {"page", kKanban, "load", file});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Tem Upper\t35.0\tWrite Successfully\n"), std::string::npos) << c.out;
    // A row already equal to the file is reported as unchanged.
    EXPECT_NE(c.out.find("Tem Under\t-10.0\tunchanged\n"), std::string::npos) << c.out;
    EXPECT_EQ(a->device().GetRegister(48), 350);
    // Hum Cali is back from -1.5 to 0.
    EXPECT_EQ(a->device().GetRegister(81), 0);
    c = Cli(*a, {"page", kKanban, "diff", file});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "");

    // A fresh device has the profile's own values. Loading the file and then finding no difference
    // shows the file alone brings it to the first device's settings.
    auto b = Device("kanban");
    c = Cli(*b, {"page", kKanban, "load", file});
    EXPECT_EQ(c.code, 0) << c.err;
    c = Cli(*b, {"page", kKanban, "diff", file});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(b->device().GetRegister(48), 350);
}

// A device that stops answering part way: every row after is still tried,
// and each says it was not written, in the page's own words. The operator
// cancelling part way: the rows after are not tried, and each says so.
TEST(SettingsCore, ALoadStoppedMidwayReportsTheRowsNotWritten) {
    // cancel chooses how the load is stopped; code and message are what every row after the stop
    // must report.
    struct Case {
        const char* what;
        bool cancel;
        uint8_t code;
        const char* message;
    };
    for (const Case& k :
         {Case{"device falls silent", false, kResultNoReply, "Return value error or device not responding!"},
          Case{"operator cancels", true, static_cast<uint8_t>(app::kLoadRefused), "cancelled before it was written"}}) {
        SCOPED_TRACE(k.what);
        sim::Device::Config c;
        c.address = 1;
        c.baud = 9600;
        c.profile = sim::FindProfile("kanban");
        test::Console con(c);
        Link& link = *con.link;
        sim::MemoryLine* sim = &con.sim;
        // Opens the link on the memory line and addresses device 1, so the page's reads and writes
        // reach this simulator.
        ASSERT_TRUE(link.Reopen(sim->path(), 9600));
        link.deviceAddress = 1;
        pages::DevicePage& page = *con.main->ShowPage(kKanban);

        // Reads the page's current values from the device into a settings record.
        app::Settings file = app::ReadSettings(page);
        ASSERT_EQ(file.rows.size(), 8u);
        // Every row now differs from the device, so each one needs a write and none can count as
        // unchanged.
        for (auto& r : file.rows) r.text = "1.5";  // every row differs
        // Taken before the load, so the cancel case can show that the third row's register was
        // never written.
        const uint16_t third = sim->device().GetRegister(50);
        std::atomic<bool> cancel{false};
        link.cancel = &cancel;
        int writes = 0;
        // Called after each exchange. Reads (0x03) are skipped, and ++writes runs only for writes
        // because of the short-circuit. The stop comes at the second write, so rows 1 and 2 are
        // written and rows 3 to 8 fail.
        link.outcome = [&](const Outcome& o) {
            if (o.function == 0x03 || ++writes != 2) return;
            if (k.cancel) {
                cancel = true;
            } else {
                sim::Fault silent;
                silent.kind = sim::Fault::Kind::Silent;
                sim->device().SetFault(silent);
            }
        };
        const auto results = app::LoadSettings(page, file, false);
        ASSERT_EQ(results.size(), 8u);
        for (size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(results[i].label);
            // The first two rows were written before the observer stopped the load.
            if (i < 2) {
                EXPECT_EQ(results[i].status, app::LoadResult::Status::Written);
                EXPECT_EQ(results[i].message, "Write Successfully");
            } else {
                EXPECT_EQ(results[i].status, app::LoadResult::Status::Failed);
                EXPECT_EQ(results[i].code, k.code);
                EXPECT_EQ(results[i].message, k.message);
            }
        }
        // The page's messages go into the results instead of being shown through the host.
        EXPECT_EQ(con.host.messages.size(), 0u) << "the page's messages are reported, not shown";
        EXPECT_TRUE(link.outcome) << "the caller's observer is kept";
        // Cleared before the next iteration, since the observer and the cancel flag refer to
        // locals of this iteration.
        link.outcome = nullptr;
        link.cancel = nullptr;
        // The first row was written: "1.5" in one-decimal units is 15.
        EXPECT_EQ(sim->device().GetRegister(48), 15);
        if (k.cancel) {
            EXPECT_EQ(sim->device().GetRegister(50), third) << "nothing after the cancel was sent";
        }
    }
}

// The page's own checks apply: a value it refuses is that row's failure,
// the others are written, and the exit status says so.
TEST(WireSettingsCli, ARefusedValueFailsItsRowOnly) {
    auto sim = Device("kanban");
    const std::string file = ::testing::TempDir() + "/refused.json";
    ASSERT_EQ(Cli(*sim, {"page", kKanban, "save", file}).code, 0);
    app::Settings s;
    ASSERT_TRUE(app::ReadSettingsFile(file, &s, nullptr));
    // "hot" is no number, so the page refuses it. "-12.5" is a valid value, so that row should
    // still be written.
    s.rows[0].text = "hot";
    s.rows[1].text = "-12.5";
    ASSERT_TRUE(app::WriteSettingsFile(file, s, nullptr));
    const Captured c = Cli(*sim, {"page", kKanban, "load", file});
    // One refused row makes the whole load exit with kRefusedInput, even though the other rows
    // were written.
    EXPECT_EQ(c.code, cli::kRefusedInput);
    EXPECT_NE(c.out.find("Tem Upper\thot\tnot written: "), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("Tem Under\t-12.5\tWrite Successfully\n"), std::string::npos) << c.out;
    EXPECT_EQ(c.err, "veltrano-cli: 1 of 8 rows not written: Tem Upper\n");
    // Register 48 keeps the 400 it held when the file was saved.
    EXPECT_EQ(sim->device().GetRegister(48), 400);
    // -12.5 in one-decimal units is -125, stored as its two's-complement word.
    EXPECT_EQ(sim->device().GetRegister(49), static_cast<uint16_t>(-125));
}

TEST(WireSettingsCli, AMalformedOrForeignFileWritesNothing) {
    auto sim = Device("kanban");
    const std::string good = ::testing::TempDir() + "/good.json";
    ASSERT_EQ(Cli(*sim, {"page", kKanban, "save", good}).code, 0);
    const std::string text = Slurp(good);
    // Returns the saved text with the first match of from replaced by to; the EXPECT flags a
    // pattern that is not in the file.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        int code;
        std::string says;
    };
    // A half file, an empty object, another page's file, an unknown label, and a known label with
    // the wrong register.
    const std::vector<Case> cases = {
        {text.substr(0, text.size() / 2), cli::kRefusedInput, "not JSON"},
        {"{}", cli::kRefusedInput, "not a settings file"},
        {edited("\"TemHumKanbanPage\"", "\"TemHumidityPage\""), cli::kRefusedInput,
         "holds settings of TemHumidityPage, not of TemHumKanbanPage"},
        {edited("\"Tem Upper\"", "\"Tem Top\""), cli::kRefusedInput, "'Tem Top' (register 48) is not a setting"},
        {edited("\"register\": 48", "\"register\": 47"), cli::kRefusedInput, "is not a setting"},
    };
    const std::string bad = ::testing::TempDir() + "/bad.json";
    // A marker value: any write during the cases below would change it.
    sim->device().SetRegister(48, 123);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.says);
        Spit(bad, k.text);
        sim->TakeRequests();
        // Both commands must refuse the file with the same status and reason, and print nothing on
        // standard output.
        for (const char* command : {"load", "diff"}) {
            const Captured c = Cli(*sim, {"page", kKanban, command, bad});
            EXPECT_EQ(c.code, k.code);
            EXPECT_NE(c.err.find(k.says), std::string::npos) << c.err;
            EXPECT_EQ(c.out, "");
        }
        // The request log stays empty, so the file was checked before any frame was sent.
        EXPECT_TRUE(sim->TakeRequests().empty()) << "refused before the port was opened";
    }
    EXPECT_EQ(sim->device().GetRegister(48), 123);
    // A missing file gives kNoInput, which is a different status from a refused file.
    const Captured c = Cli(*sim, {"page", kKanban, "load", ::testing::TempDir() + "/no-such.json"});
    EXPECT_EQ(c.code, cli::kNoInput) << c.err;
}

TEST(WireSettingsCli, SavingNothingKeepsTheFileThatWasThere) {
    auto sim = Device("kanban");
    const std::string file = ::testing::TempDir() + "/kept.json";
    // The save puts its result beside the target by inserting ".new" before ".json", as the
    // expected output shows.
    const std::string beside = ::testing::TempDir() + "/kept.new.json";
    std::remove(beside.c_str());
    Spit(file, "what was there\n");
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::Silent;
    // A silent fault with no count takes every reply, so no row is read and nothing is written.
    sim->device().SetFault(silent);
    const Captured c = Cli(*sim, {"page", kKanban, "save", file});
    EXPECT_EQ(c.code, kResultNoReply);
    EXPECT_NE(c.err.find("no row could be read"), std::string::npos) << c.err;
    EXPECT_EQ(Slurp(file), "what was there\n");

    // Some rows failed: the file that was there is kept (its values would
    // become failed marks), and the result goes beside it unless --force.
    silent.count = 1;
    sim->device().SetFault(silent);
    Captured partly = Cli(*sim, {"page", kKanban, "save", file});
    EXPECT_EQ(partly.code, kResultNoReply);
    EXPECT_EQ(Slurp(file), "what was there\n");
    EXPECT_EQ(partly.out, beside + ": 7 rows of TemHumKanbanPage saved, 1 failed\n");
    EXPECT_NE(
        partly.err.find(file + " kept as it was, since 1 of 8 rows could not be read; this result is in " + beside),
        std::string::npos)
        << partly.err;
    // Set again so the forced save also loses one reply; the failure falls on the first row, as
    // the checks below show.
    sim->device().SetFault(silent);
    // --force writes the target itself, but the exit status still reports the row that could not
    // be read.
    EXPECT_EQ(Cli(*sim, {"page", kKanban, "save", file, "--force"}).code, kResultNoReply);
    // A failed row is recorded as failed, never as a value, and not loaded.
    app::Settings s;
    ASSERT_TRUE(app::ReadSettingsFile(file, &s, nullptr));
    EXPECT_TRUE(s.rows[0].failed);
    EXPECT_EQ(s.rows[0].result, kResultNoReply);
    EXPECT_FALSE(s.rows[1].failed);
    const Captured load = Cli(*sim, {"page", kKanban, "load", file});
    EXPECT_EQ(load.code, 0) << load.err;
    // The failed row has no text, so the field between the tabs is empty and the row is skipped.
    EXPECT_NE(load.out.find("Tem Upper\t\tskipped"), std::string::npos) << load.out;
}

// The same text means another value under another sensor type, so the
// type entry is part of the file; rows the entry takes away are left out.
TEST(WireSettingsCli, TheSensorTypeEntryMustMatch) {
    auto sim = Device("co2");
    const std::string file = ::testing::TempDir() + "/co2.json";
    // --select picks "CO2" in list 1237 before the page is read. The file records that choice, and
    // only the rows the entry leaves on the page.
    Captured c = Cli(*sim, {"--select", "1237=CO2", "page", "Co2Page", "save", file});
    ASSERT_EQ(c.code, 0) << c.err;
    app::Settings s;
    ASSERT_TRUE(app::ReadSettingsFile(file, &s, nullptr));
    EXPECT_EQ(s.typeList, 1237);
    EXPECT_EQ(s.typeEntry, "CO2");
    std::vector<std::string> labels;
    for (const auto& r : s.rows) labels.push_back(r.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"CO2 Upper", "CO2 Under", "CO2 Cali"}));
    // Without --select the page shows its own entry, 'CO2&Tem&Hum', so the load is refused.
    c = Cli(*sim, {"page", "Co2Page", "load", file});
    EXPECT_EQ(c.code, cli::kRefusedInput);
    EXPECT_NE(c.err.find("saved with 'CO2' selected in list 1237, the page has 'CO2&Tem&Hum'"), std::string::npos)
        << c.err;
    c = Cli(*sim, {"--select", "1237=CO2", "page", "Co2Page", "load", file});
    EXPECT_EQ(c.code, 0) << c.err;
    // A list its container fills: refused before, whatever was selected.
    auto blinds = Device("pmblinds");
    const std::string pm = ::testing::TempDir() + "/pmblinds.json";
    // The file is saved and compared with the same selection, and both succeed.
    c = Cli(*blinds, {"--select", "1665=PM blinds", "page", "PmBlindsPage", "save", pm});
    EXPECT_EQ(c.code, 0) << c.err;
    c = Cli(*blinds, {"--select", "1665=PM blinds", "page", "PmBlindsPage", "diff", pm});
    EXPECT_EQ(c.code, 0) << c.err;
}

// Values that the page shows rounded load back to their very bits, and a
// difference below the shown digits is one; a relay's state is recorded
// for reference only, and a file read from a pipe is read once.
TEST(WireSettingsCli, WhatIsSavedLoadsBackExactlyAndDrivesNothing) {
    auto a = Device("lampblack");
    const std::string file = ::testing::TempDir() + "/lampblack.json";
    std::remove(file.c_str());
    // The page shows six decimals, so this value appears as 0.000000. Only the saved register
    // words keep its exact bits.
    SetFloat(*a, 16, 1.5e-7f);     // "0.000000" on the page
    SetFloat(*a, 18, 0.1234567f);  // "0.123457"
    ASSERT_EQ(Cli(*a, {"page", "LampblackPage", "save", file}).code, 0);
    auto b = Device("lampblack");
    // Both devices show 0.000000 for this value, yet the diff reports a difference, so values are
    // compared by their words and not by the shown text.
    SetFloat(*b, 16, 0.0f);
    Captured c = Cli(*b, {"page", "LampblackPage", "diff", file});
    EXPECT_EQ(c.code, cli::kDiffers) << c.err;
    EXPECT_NE(c.out.find("LAMP coefficient A	0.000000	0.000000"), std::string::npos) << c.out;
    c = Cli(*b, {"page", "LampblackPage", "load", file});
    EXPECT_EQ(c.code, 0) << c.err;
    // Registers 16 to 19 hold the two floats' four words; after the load they match device a bit
    // for bit.
    for (uint16_t reg : {16, 17, 18, 19}) EXPECT_EQ(b->device().GetRegister(reg), a->device().GetRegister(reg)) << reg;
    EXPECT_EQ(Cli(*b, {"page", "LampblackPage", "diff", file}).code, 0);

    auto gauge = Device("watergauge");
    const std::string relay = ::testing::TempDir() + "/gauge.json";
    // The relay's state is saved with the other rows but marked for reference only.
    gauge->device().SetRegister(3, 1);  // relay closed
    ASSERT_EQ(Cli(*gauge, {"page", "WaterGaugePage", "save", relay}).code, 0);
    app::Settings s;
    ASSERT_TRUE(app::ReadSettingsFile(relay, &s, nullptr));
    const auto reference = app::ReferenceRows(s);
    EXPECT_EQ(reference, std::vector<std::string>{"Relay Status"}) << "recorded, marked";
    gauge->device().SetRegister(3, 0);
    // A changed reference row does not make the diff fail; it is named on the error stream
    // instead.
    c = Cli(*gauge, {"page", "WaterGaugePage", "diff", relay});
    EXPECT_EQ(c.code, 0) << c.out;
    EXPECT_NE(c.err.find("kept for reference only: Relay Status"), std::string::npos) << c.err;
    c = Cli(*gauge, {"page", "WaterGaugePage", "load", relay});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Relay Status	Close	skipped: an output or an action"), std::string::npos) << c.out;
    // Loading skips the reference row, so the relay stays open.
    EXPECT_EQ(gauge->device().GetRegister(3), 0) << "loading a file switched a relay";

#ifndef _WIN32
    // Through a pipe: a second read would wait for ever.
    const std::string fifo = ::testing::TempDir() + "/settings.fifo";
    // mkfifo fails if the path already exists, so any pipe left by an earlier run is removed
    // first.
    std::remove(fifo.c_str());
    // Creates a named pipe that only the owner can read and write.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = Slurp(file);
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own
    // thread while the command line reads.
    std::thread writer([&] { Spit(fifo, text); });
    c = Cli(*b, {"page", "LampblackPage", "diff", fifo});
    // Joined after the command returns. If the command opened the pipe a second time, it would
    // wait for a writer that no longer exists.
    writer.join();
    EXPECT_EQ(c.code, 0) << c.err;
    std::remove(fifo.c_str());
#endif
}

// Rows are matched by label and register: on every page that pair must
// name one row, or a file could not say which it means. A button that only
// writes (a command) is never a setting to replay.
TEST(SettingsCore, EveryPagesSettingsRowsAreUnambiguous) {
    // The link is never opened: pages are built only to look at their rows.
    Link link;
    size_t pagesWithSettings = 0;
    for (const pages::PageInfo& info : pages::AllPages()) {
        // Entries without a factory have no page to inspect.
        if (!info.make) continue;
        const auto page = info.make(link);
        std::set<std::pair<std::string, uint16_t>> keys;
        const auto rows = app::SettingRows(*page);
        // Counts the pages that have at least one setting row.
        pagesWithSettings += !rows.empty();
        for (const auto& r : rows)
            EXPECT_TRUE(keys.insert({r.label, r.reg}).second) << info.className << " " << r.label;
        const auto* table = dynamic_cast<const pages::TablePage*>(page.get());
        // Only a table page exposes its row table; for any other page the empty span skips this
        // check.
        for (const pages::Row& row : table ? table->table().rows : std::span<const pages::Row>{}) {
            // A row that can be set but not read back must be an action, which is never replayed
            // as a setting.
            if (row.setup && !row.inquire) {
                EXPECT_TRUE(row.action) << info.className << " " << row.label << row.setupText << ": a command";
            }
        }
    }
    // A floor on the number of pages with setting rows, so the checks above cannot pass while
    // finding almost no rows.
    EXPECT_GE(pagesWithSettings, 15u);
}

}  // namespace
}  // namespace veltrano
