// The page table vocabulary on a made-up page against a simulated device:
// the type list and what its entries do, conversions chosen by the entry,
// shared Inquire buttons, own message sets, pre-write checks, list rows,
// command rows, the block read and the "Real Time" rules.
#include <gtest/gtest.h>

#include "pages/table_page.h"
#include "support/sim_link.h"
#include "ui/recording_host.h"

namespace veltrano {
namespace {

using namespace pages;
using test::DeviceAt;
using test::SimLink;
using test::WithCrc;
using Bytes = std::vector<uint8_t>;

// Index 1 is the full type, which is the entry the page starts on (.initial = 1); the first test
// checks this through GetSelectedText.
constexpr const char* kTypes[] = {"GAS", "GAS&Tem&Hum"};
constexpr const char* kGasOnly[] = {"GAS"};
// Under an entry named in .reduced, rows marked follows are blanked to " ", disabled and left out
// of polling. Because .locked is set, the Real Time box disables list 500 together with the row
// buttons.
constexpr TypeList kTypeList{.id = 500, .items = kTypes, .initial = 1, .reduced = kGasOnly, .locked = true};

constexpr const char* kFine[] = {"GAS"};
// The "GAS" entry switches the gas row to hundredths for both reading and writing. Under it, a
// register value of 1234 shows as "12.34" and a typed "25.5" writes 2550.
constexpr Variant kFineRange[] = {{kFine, kHundredths, kWriteHundredths}};

// Rows that point at this set show these texts instead of the shared ones for a closed port, a bad
// format and a CRC failure. For a closed port the text appears with the "Warning" caption.
constexpr ReadTexts kOwnRead{"Serial port not opened", "Reading format error", "Device check value error"};
// The success text appears with an empty caption and the Information icon, as
// OwnMessagesAndFormats checks.
constexpr WriteTexts kOwnWrite{"Write Success", "Serial port not opened", "no answer", "mismatch"};

constexpr const char* kModes[] = {"Zero", "One", "Two"};
// The selection index is the register value: reading 2 selects "Two", and a read past the three
// items leaves no selection (-1).
constexpr ListSpec kModeList{.items = kModes};
// With offset 1, a read of 2 selects index 1 and index 1 writes 2. A read of 0 falls below the
// list and clears the selection.
constexpr ListSpec kAnalogList{.items = kModes, .offset = 1};
constexpr const char* kMounts[] = {"Horizontal", "Vertical"};
constexpr uint16_t kMountCodes[] = {101, 102};
// Indices map to codes, so a read of 102 selects "Vertical" and writing index 0 sends 101. Because
// of unknownKeeps, a read of 103 leaves the current selection as it is.
constexpr ListSpec kMountList{.items = kMounts, .codes = kMountCodes, .otherCode = 102, .unknownKeeps = true};

// Rows 603 and 604 share Inquire 703, so one click reads register 2 twice. Row 604 scales the
// value: 1000 × 0.0205 shows as "20.50". The row without an edit box only writes the constant 1 to
// register 80 from button 813.
constexpr Row kRows[] = {
    {.edit = 601, .label = "Tem", .reg = 1, .read = kTenths, .inquire = 701, .follows = true, .poll = 1,
     .lock = Lock::FullType},
    {.edit = 602, .label = "Hum", .reg = 0, .read = kTenths, .inquire = 702, .follows = true, .poll = 1,
     .lock = Lock::FullType},
    {.edit = 603, .label = "Gas", .reg = 2, .read = kUnsigned, .inquire = 703, .write = kWriteInteger, .setup = 803,
     .variants = kFineRange, .poll = 1},
    {.edit = 604, .label = "Gas mg", .reg = 2, .read = Scaled(0.0205, 2), .inquire = 703},  // second read of 703
    {.edit = 605, .label = "Quiet", .reg = 9, .read = kUnsigned, .inquire = 705, .quiet = true},
    {.edit = 606, .label = "Coef", .reg = 34, .read = kUnsigned, .inquire = 706, .portCheck = true},
    {.edit = 607, .label = "Flag", .reg = 52, .read = kUnsigned, .inquire = 707,
     .write = {Write::FromEdit, 1, 0, Check::ZeroOrOne}, .setup = 807, .hidden = true},
    {.edit = 608, .label = "Weight", .reg = 0, .read = kWidened, .inquire = 708, .readTexts = &kOwnRead},
    {.edit = 609, .label = "Mode", .reg = 100, .read = kListRead, .inquire = 709, .write = kWriteList, .setup = 809,
     .list = &kModeList, .readTexts = &kOwnRead, .writeTexts = &kOwnWrite, .lock = Lock::Never},
    {.edit = 610, .label = "Analog", .reg = 117, .read = kListRead, .inquire = 710, .write = kWriteList, .setup = 810,
     .list = &kAnalogList, .writeTexts = &kOwnWrite},
    {.edit = 611, .label = "Mount", .reg = 82, .read = kListRead, .inquire = 711, .write = kWriteList, .setup = 811,
     .list = &kMountList, .writeTexts = &kOwnWrite},
    {.edit = 612, .label = "Point", .reg = 288, .write = {Write::Tagged, 100, 1, Check::NotZeroWord}, .setup = 812,
     .writeTexts = &kOwnWrite},
    {.label = "Clearing", .reg = 80, .write = WriteValue(1), .setup = 813, .writeTexts = &kOwnWrite},
    {.edit = 614, .label = "Version", .reg = 10, .read = {Read::Version}, .inquire = 714, .quiet = true},
};

// Box 999 is the Real Time checkbox, and the type list above sets which rows follow the type.
constexpr PageTable kTable{
    .templateId = 900,
    .className = "VocabularyPage",
    .rows = kRows,
    .realTimeBox = 999,
    .typeList = &kTypeList,
};

struct Vocabulary : ::testing::Test {
    // Members are built in declaration order, so s.link exists before page takes it. SetHost runs
    // in the body, after host is built.
    Vocabulary() : s(DeviceAt(1, 9600)), page(s.link, kTable) { page.SetHost(&host); }
    // The open uses the device's own rate and address; a failed open ends the test before any
    // click.
    void SetUp() override { ASSERT_TRUE(s.Open(9600, 1)); }
    // Fills consecutive registers starting at reg. For example, Set(0, {455, 231, 1234}) puts 455
    // in register 0, 231 in 1 and 1234 in 2.
    void Set(uint16_t reg, std::vector<uint16_t> words) {
        for (uint16_t w : words) s.sim.device().SetRegister(reg++, w);
    }
    // Takes the requests the device has received so far; a bare call discards earlier traffic
    // before the next count.
    std::vector<Bytes> Heard() { return s.sim.TakeRequests(); }
    std::string Text(int id) { return page.GetItemText(id); }
    // Finds the entry's index among the list items and selects it through SelectCombo, as a user
    // choice would.
    void Select(const char* entry) {
        const auto& items = page.control(kTypeList.id).items;
        page.SelectCombo(kTypeList.id, static_cast<int>(std::find(items.begin(), items.end(), entry) - items.begin()));
    }
    // Arms the device with one fault. The count is passed through as given; the shared-button test
    // passes -1 with Silent.
    void Fault(sim::Fault::Kind kind, int count = 1) {
        sim::Fault f;
        f.kind = kind;
        f.count = count;
        s.sim.device().SetFault(f);
    }
    SimLink s;
    TablePage page;
    ui::RecordingHost host;
};

// Selecting the reduced entry blanks and disables the following rows and their Inquire buttons.
// Polling then reads only register 2, and the value shows in the fine range.
TEST_F(Vocabulary, ReducedTypeBlanksDisablesAndSkipsTheFollowingRows) {
    EXPECT_EQ(page.GetSelectedText(500), "GAS&Tem&Hum") << "template entry selected at creation";
    page.SetItemText(601, "23.0");
    Select("GAS");
    for (int id : {601, 602}) {
        EXPECT_EQ(Text(id), " ") << id;
        EXPECT_FALSE(page.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(page.IsEnabled(701));
    EXPECT_FALSE(page.IsEnabled(702));
    EXPECT_TRUE(page.IsEnabled(703)) << "the gas row never follows";

    Set(0, {455, 231, 1234});
    // Checking Real Time may itself send requests. Those are discarded so that only the poll set
    // is counted.
    page.Click(999);
    Heard();
    page.RunRealTimeReadSet();
    auto heard = Heard();
    ASSERT_EQ(heard.size(), 1u) << "only the gas register";
    // The request is address 1, function 03, register 0x0002, count 1: only the gas row is polled.
    EXPECT_EQ(heard[0], WithCrc({1, 3, 0, 2, 0, 1}));
    EXPECT_EQ(Text(603), "12.34") << "the reduced entry also picks the fine range";

    // Real Time is unchecked first because the locked type list stays disabled while it is on.
    page.Click(999);
    Select("GAS&Tem&Hum");
    EXPECT_TRUE(page.IsEnabled(601));
    EXPECT_TRUE(page.IsEnabled(701));
    EXPECT_EQ(Text(601), " ") << "re-enabled, not re-read";
    page.Click(999);
    page.RunRealTimeReadSet();
    heard = Heard();
    ASSERT_EQ(heard.size(), 3u);
    // Poll order follows row order. Byte 3 is the register's low byte: Tem reads register 1, then
    // Hum reads register 0.
    EXPECT_EQ(heard[0][3], 1);
    EXPECT_EQ(heard[1][3], 0);
    // Under the full type the gas row has no variant, so 1234 shows as a whole number.
    EXPECT_EQ(Text(603), "1234");
    EXPECT_TRUE(host.messages.empty());
}

// Checking Real Time disables the Inquire and Set up buttons and the type list. Only a Lock::Never
// row keeps its button.
TEST_F(Vocabulary, LockedSetFollowsTheRowsAndTheType) {
    page.Click(999);
    for (int id : {703, 803, 500, 701, 702}) EXPECT_FALSE(page.IsEnabled(id)) << id;
    EXPECT_TRUE(page.IsEnabled(809)) << "Lock::Never";
    page.Click(999);
    Select("GAS");
    // Checking and then unchecking under the reduced type frees 703 again. Rows 701 and 702 stay
    // off because the type, not the box, disabled them.
    page.Click(999);
    page.Click(999);
    EXPECT_TRUE(page.IsEnabled(703));
    EXPECT_FALSE(page.IsEnabled(701)) << "the reduced type keeps them off";
}

// Register 2 holds 1000, so 603 shows "1000" and 604 shows 1000 × 0.0205 = "20.50", in separate
// transactions.
TEST_F(Vocabulary, SharedButtonReadsEveryRowAndEachReportsItsOwnFailure) {
    Set(2, {1000});
    page.Click(703);
    EXPECT_EQ(Text(603), "1000");
    EXPECT_EQ(Text(604), "20.50");
    EXPECT_EQ(Heard().size(), 2u) << "two transactions";
    Fault(sim::Fault::Kind::Silent, -1);
    page.Click(703);
    // With the device silent, each of the two rows behind 703 raises its own message.
    EXPECT_EQ(host.messages.size(), 2u);
    host.clear();
    page.Click(705);
    EXPECT_TRUE(host.messages.empty()) << "a quiet Inquire only empties its box";
    EXPECT_EQ(Text(605), "");
    page.Click(714);
    EXPECT_TRUE(host.messages.empty());
}

// Port-check rows refuse with a message before any request is built; once the port is open, one
// request goes out.
TEST_F(Vocabulary, PortCheckRefusesBeforeSending) {
    s.link.portOpen = false;
    Heard();
    page.Click(706);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.last()->request.text, "Please open the serial port first!");
    s.link.portOpen = true;
    page.Click(706);
    EXPECT_EQ(Heard().size(), 1u);
}

// Each case gives the raw register value and the text FormatRead must produce for it.
TEST_F(Vocabulary, FormatsBeyondTheBindings) {
    struct Case {
        ReadOp op;
        uint32_t raw;
        const char* shown;
    };
    static constexpr StatusWords kWater{"Water", "No Water", "err"};
    // kWidened sign-extends and prints the result unsigned: 0xFFFB becomes 4294967291. Version
    // prints the high byte, a dot and the low byte in decimal: 0x020A gives "2.10". The trailing
    // true makes Scaled unsigned, so 0x8000 × 0.1 gives "3276.8"; Scaled(0.1, 1) gives "-3276.8".
    // ScaledSingle gives -32768 × 0.0031830985 = "-104.30". A status value that matches neither
    // the on nor the off word shows "err".
    const Case cases[] = {
        {kWidened, 0xFFFF, "4294967295"},
        {kWidened, 0xFFFB, "4294967291"},
        {kWidened, 0x7FFF, "32767"},
        {{Read::Version}, 0x020A, "2.10"},
        {{Read::Version}, 0x0103, "1.3"},
        {{Read::Scaled, 0.1, 1, 0, 0, nullptr, false, true}, 0x8000, "3276.8"},
        {Scaled(0.1, 1), 0x8000, "-3276.8"},
        {ScaledSingle(0.0031830985, 2), 1000, "3.18"},
        {ScaledSingle(0.0031830985, 2), 0x8000, "-104.30"},
        {{Read::Scaled, 0.001, 3}, 1413, "1.413"},
        {Status(1, 0, &kWater), 1, "Water"},
        {Status(1, 0, &kWater), 0, "No Water"},
        {Status(1, 0, &kWater), 0x0100, "err"},
        {{Read::Float, 1, 2}, 0x3FC00000, "1.50"},
        {kFloat, 0x41040000, "8.250000"},
        {kUnsigned32, 0x000186A0, "100000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRead(c.op, c.raw), c.shown) << c.shown;
}

TEST_F(Vocabulary, OwnMessagesAndFormats) {
    // Register 0 holds 0xFFFF, which the widened read shows as 4294967295.
    Set(0, {0xFFFF});
    page.Click(708);
    EXPECT_EQ(Text(608), "4294967295");
    s.link.portOpen = false;
    page.Click(708);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.last()->request.text, "Serial port not opened");
    EXPECT_EQ(host.last()->request.caption, "Warning");
    s.link.portOpen = true;
    Fault(sim::Fault::Kind::BadCrc);
    page.Click(708);
    EXPECT_EQ(host.last()->request.text, "Device check value error");
    // Button 813 sends the row's constant 1 to register 80 with function 06, and its success text
    // comes from kOwnWrite.
    page.Click(813);
    EXPECT_EQ(Heard().back(), WithCrc({1, 6, 0, 80, 0, 1}));
    EXPECT_EQ(host.last()->request.text, "Write Success");
    EXPECT_EQ(host.last()->request.caption, "");
    EXPECT_EQ(host.last()->request.icon, ui::Icon::Information);
}

TEST_F(Vocabulary, ChecksSendNothingWhenTheyRefuse) {
    struct Case {
        int edit, button;
        const char* typed;
        const char* message;  // nullptr: written
    };
    // Flag checks only the low 8 bits, so 256 passes as 0. For the point row, "0.009" × 100 is cut
    // to 0 and refused as empty. "655.36" × 100 = 65536 does not fit in a word.
    const Case cases[] = {
        {607, 807, "2", "Illegal input!"},       {607, 807, "256", nullptr},  // low 8 bits: 0
        {607, 807, "1", nullptr},                {607, 807, "abc", "No number entered, nothing was written!"},
        {612, 812, "", "Input content cannot be empty"},
        {612, 812, "0", "Input content cannot be empty"},
        {612, 812, "0.009", "Input content cannot be empty"},  // cut to 0
        // Values the register cannot hold, as the row reads it back: written
        // as their low 16 bits they landed the device elsewhere.
        {612, 812, "655.36", "Number out of range (0 to 655.35), nothing was written!"},  // 0 on the wire
        {612, 812, "-1", "Number out of range (0 to 655.35), nothing was written!"},      // FF 9C
        {603, 803, "65537", "Number out of range (0 to 65535), nothing was written!"},    // 1
        {612, 812, "4.00", nullptr},
        {603, 803, "65535", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Text is typed before the messages and traffic are cleared, so each case counts only what
        // the command itself did.
        page.TypeText(c.edit, c.typed);
        host.clear();
        Heard();
        page.Command(c.button);  // the hidden row's button cannot be clicked, only sent
        ASSERT_EQ(host.messages.size(), 1u);
        if (c.message) {
            EXPECT_EQ(host.last()->request.text, c.message);
            EXPECT_TRUE(Heard().empty());
        } else {
            EXPECT_EQ(Heard().size(), 1u);
        }
    }
    // 6.86 × 100 = 686, which is 0x02AE. The tagged row writes word 1 and then 686 to registers
    // 288-289 (0x0120) with function 16.
    page.TypeText(612, "6.86");
    Heard();
    page.Click(812);
    EXPECT_EQ(Heard().back(), WithCrc({1, 0x10, 0x01, 0x20, 0, 2, 4, 0, 1, 0x02, 0xAE}));
}

TEST_F(Vocabulary, ListRowsReadAndWriteCodes) {
    struct ReadCase {
        int button, list;
        uint16_t reg, value;
        int before, after;
    };
    // Each case sets the register, presets the selection to before, clicks Inquire and expects
    // after. The 103 case starts at 0 to show that the unknown code keeps it.
    const ReadCase reads[] = {
        {709, 609, 100, 2, -1, 2},   {709, 609, 100, 3, 1, -1},  // past the list: no entry
        {710, 610, 117, 2, -1, 1},   {710, 610, 117, 0, 1, -1},  // offset 1
        {711, 611, 82, 102, -1, 1},  {711, 611, 82, 103, 0, 0},  // unknown code keeps the entry
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.button);
        Set(c.reg, {c.value});
        page.SetCurSel(c.list, c.before);
        page.Click(c.button);
        EXPECT_EQ(page.GetCurSel(c.list), c.after);
    }
    EXPECT_TRUE(host.messages.empty());

    struct WriteCase {
        int button, list, selection;
        Bytes request;
    };
    // No entry chosen: FF FF, 0 or the fallback code went out before, for a
    // choice nobody made.
    const std::vector<WriteCase> writes = {
        {809, 609, 1, WithCrc({1, 6, 0, 100, 0, 1})},  {809, 609, -1, {}},
        {810, 610, 1, WithCrc({1, 6, 0, 117, 0, 2})},  {810, 610, -1, {}},
        {811, 611, 0, WithCrc({1, 6, 0, 82, 0, 101})}, {811, 611, -1, {}},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.button);
        // A selection of -1 stands for no entry chosen. Such a case expects the kChooseEntryText
        // message and an empty request list.
        page.SetCurSel(c.list, c.selection);
        Heard();
        page.Click(c.button);
        auto heard = Heard();
        if (c.request.empty()) {
            EXPECT_TRUE(heard.empty());
            EXPECT_EQ(host.last()->request.text, kChooseEntryText);
            continue;
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], c.request);
        EXPECT_EQ(host.last()->request.text, "Write Success");
    }
}

// The variant is taken from the type at the moment of the write, not when the text was typed. Here
// "25.5" is typed under the full type and still written as 2550 = 0x09F6 after switching to GAS.
TEST_F(Vocabulary, VariantsAreChosenAtEveryWrite) {
    page.TypeText(603, "25.5");
    Select("GAS");
    Heard();
    page.Click(803);
    EXPECT_EQ(Heard().back(), WithCrc({1, 6, 0, 2, 0x09, 0xF6}));  // 2550
    // The range follows the variant's read: signed hundredths.
    for (const char* typed : {"327.68", "-327.69"}) {
        page.TypeText(603, typed);
        host.clear();
        page.Click(803);
        EXPECT_EQ(host.last()->request.text, "Number out of range (-327.68 to 327.67), nothing was written!");
    }
    EXPECT_TRUE(Heard().empty());
    page.TypeText(603, "-327.68");
    page.Click(803);
    // -327.68 × 100 = -32768, sent as 0x8000.
    EXPECT_EQ(Heard().back(), WithCrc({1, 6, 0, 2, 0x80, 0x00}));
    Select("GAS&Tem&Hum");
    page.TypeText(603, "300");
    page.Click(803);
    // Under the full type the integer write sends 300 as 0x012C.
    EXPECT_EQ(Heard().back(), WithCrc({1, 6, 0, 2, 0x01, 0x2C}));
}

// The hidden row and its button exist but are invisible and absent from Rows(). EnterButton maps
// an edit box to its Set up button.
TEST_F(Vocabulary, HiddenRowsAreBuiltButNotListed) {
    EXPECT_FALSE(page.control(607).visible);
    EXPECT_FALSE(page.control(807).visible);
    for (const auto& r : page.Rows()) EXPECT_NE(r.edit, 607);
    EXPECT_EQ(page.EnterButton(603), 803);
}

// --- block reads ---

// Boxes at their registers' words, some shown other than their Inquire shows them.
constexpr Row kBlockRows[] = {
    {.edit = 601, .label = "Tem", .reg = 3, .read = kTenths, .inBlock = true},
    {.edit = 602, .label = "Hum", .reg = 4, .read = kTenths, .inBlock = true,
     .blockShow = {Read::Scaled, 0.1, 1, 0, 0, nullptr, false, true}},
    {.edit = 603, .label = "Gas", .reg = 5, .read = kUnsigned, .inBlock = true, .blockShow = kUnsigned32},
    {.edit = 605, .label = "Coef", .reg = 34, .read = kUnsigned, .inquire = 705},
    {.edit = 604, .label = "Raw", .reg = 0, .read = kSigned, .inquire = 703, .inBlock = true, .blockShow = kUnsigned},
};
// One function-03 request reads registers 0 to 6; the rows marked inBlock take their words by
// register position.
constexpr BlockRead kBlock{.start = 0, .count = 7, .pollMs = 20, .rows = kBlockRows};
// With stopsAfterRefusal, a refused Real Time click shows the refusal text and leaves the box
// unchecked.
constexpr PageTable kBlockTable{
    .templateId = 901,
    .className = "BlockPage",
    .rows = kBlockRows,
    .realTimeBox = 999,
    .refusal = "Please open the serial port first",
    .stopsAfterRefusal = true,
    .block = &kBlock,
};

// A second page on the same link and host; Vocabulary's page remains, but these tests use only
// blockPage.
struct Block : Vocabulary {
    Block() : blockPage(s.link, kBlockTable) { blockPage.SetHost(&host); }
    // Replaces the device's next reply with body once, for replies the simulator would not make on
    // its own.
    void Reply(Bytes body) {
        sim::Fault f;
        f.kind = sim::Fault::Kind::Replace;
        f.count = 1;
        f.bytes = std::move(body);
        s.sim.device().SetFault(f);
    }
    void Fill(const char* text) {
        for (int id : {601, 602, 603, 604}) blockPage.SetItemText(id, text);
    }
    void ExpectAll(const char* text) {
        for (int id : {601, 602, 603, 604}) EXPECT_EQ(blockPage.GetItemText(id), text) << id;
    }
    TablePage blockPage;
};

// Register 3 holds 0xFF9C = -100, shown in tenths as "-10.0". Register 4's 0x8000 is read unsigned
// as "3276.8". Registers 5-6 (0x0001, 0x86A0) combine to 100000. Register 0's 0xFFFF shows as
// 65535 in the block even though its Inquire reads it signed.
TEST_F(Block, FillsBoxesByPosition) {
    Set(0, {0xFFFF, 0, 0, 0xFF9C, 0x8000, 0x0001, 0x86A0});
    Heard();
    blockPage.SetItemText(605, "kept");
    EXPECT_TRUE(blockPage.RunBlockRead());
    EXPECT_EQ(blockPage.GetItemText(605), "kept") << "a row outside the block";
    EXPECT_EQ(Heard(), (std::vector<Bytes>{WithCrc({1, 3, 0, 0, 0, 7})}));
    EXPECT_EQ(blockPage.GetItemText(601), "-10.0");
    EXPECT_EQ(blockPage.GetItemText(602), "3276.8");
    EXPECT_EQ(blockPage.GetItemText(603), "100000");
    EXPECT_EQ(blockPage.GetItemText(604), "65535");
}

// Any failure, including a closed port, returns false and empties boxes 601-604 without raising a
// message.
TEST_F(Block, EveryFailureBlanksEveryBoxSilently) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"no reply", [&] { Fault(sim::Fault::Kind::Silent); }},
        {"bad CRC", [&] { Fault(sim::Fault::Kind::BadCrc); }},
        {"wrong address", [&] { Fault(sim::Fault::Kind::WrongAddress); }},
        {"exception", [&] { Fault(sim::Fault::Kind::Exception); }},
        {"short but valid", [&] { Reply({1, 3, 14, 0, 1, 0, 2, 0, 3}); }},  // claims 7 words, carries 3
        {"port closed", [&] { s.link.portOpen = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The port is reopened at the top of each case because the last case closes it.
        s.link.portOpen = true;
        c.arrange();
        Fill("old");
        EXPECT_FALSE(blockPage.RunBlockRead());
        ExpectAll("");
    }
    EXPECT_TRUE(host.messages.empty());
}

// Only the address, the CRC and the words actually carried decide; the byte count in the reply is
// ignored, so 9 is accepted.
TEST_F(Block, ParseBlockReplyAcceptsOnlyWholeReplies) {
    const Bytes good = WithCrc({1, 3, 4, 0x12, 0x34, 0xAB, 0xCD});
    struct Case {
        Bytes reply;
        uint8_t address, count;
        bool ok;
    };
    const std::vector<Case> cases = {
        {good, 1, 2, true},
        {good, 2, 2, false},
        {good, 1, 3, false},                              // claims more than it carries
        {WithCrc({1, 3, 9, 0x12, 0x34, 0xAB, 0xCD}), 1, 2, true},  // the byte count is not examined
        {WithCrc({1, 0x83, 2}), 1, 1, false},
        {Bytes{1, 3, 2}, 1, 1, false},
        {Bytes(good.begin(), good.end() - 1), 1, 2, false},
    };
    for (const auto& c : cases) {
        uint16_t words[3] = {0, 0, 0};
        EXPECT_EQ(ParseBlockReply(c.reply.data(), static_cast<uint16_t>(c.reply.size()), c.address, c.count, words),
                  c.ok);
        if (c.ok) {
            // Words are stored from the fourth byte on, so the second word is 0xABCD.
            EXPECT_EQ(words[1], 0xABCD);
        }
    }
}

// With the port closed, unchecking is refused, yet it still re-enables the buttons that checking
// had disabled.
TEST_F(Block, RefusalThatStopsStillFreesWhatTheBoxLocked) {
    blockPage.Click(999);
    EXPECT_FALSE(blockPage.IsEnabled(703)) << "rows lock by default";
    s.link.portOpen = false;
    blockPage.Click(999);  // unchecking with the port closed: refused, and the buttons free again
    EXPECT_FALSE(blockPage.RealTimeChecked());
    EXPECT_EQ(host.last()->request.text, "Please open the serial port first");
    EXPECT_TRUE(blockPage.IsEnabled(703)) << "every button stayed locked, before";
    // Button 703 is disabled by hand to show that a refused check changes nothing.
    blockPage.Enable(703, false);
    blockPage.Click(999);  // checking with the port closed: refused, and nothing else
    EXPECT_FALSE(blockPage.RealTimeChecked());
    EXPECT_FALSE(blockPage.IsEnabled(703));
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// Tooltips are built from the row table alone, without opening the link. The checkbox gets an
// empty description.
TEST(TableDescribe, TooltipsComeFromTheTable) {
    Link link;
    pages::TablePage page(link, kTable);
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {601, "register 1, signed, x0.1"},
        {701, "register 1, signed, x0.1"},
        {603, "register 2, unsigned; Set up: whole number, function 06"},
        {803, "register 2, whole number, function 06"},
        {608, "register 0, sign-extended to 32 bits"},
        {612, "registers 288-289, 1 then number x100, function 16"},
        {813, "register 80, writes 1, function 06"},
        {999, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(page.Describe(c.id), c.text) << c.id;
    page.SelectCombo(500, 0);  // the reduced entry also picks the fine range
    // After the reduced entry is selected, the gas row's description follows its variant: signed,
    // × 0.01, written × 100.
    EXPECT_EQ(page.Describe(603), "register 2, signed, x0.01; Set up: number x100, function 06");
}

}  // namespace
}  // namespace veltrano
