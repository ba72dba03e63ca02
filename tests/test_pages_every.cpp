// Every page, from its table: the invariants its table must keep, and each
// page against every simulated device type that stands for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "pages/page_registry.h"
#include "pages/table_page.h"
#include "sim/profile.h"
#include "support/console.h"

namespace veltrano {
namespace {

using test::Console;

// The simulated device types, by the page that configures them, with the
// type-list entry a reduced device needs selected first.
struct Demo {
    // Profile name, looked up with sim::FindProfile; the first test requires each one to appear
    // only once in kDemos.
    const char* profile;
    // Class name of the page shown for the profile; several profiles may share one page, as
    // Nh3Page does with four.
    const char* page;
    // Id of the type-list control; it is read only when item is set, so an entry with no item
    // makes no selection.
    int list = 0;
    // Text of the list entry to select before inquiring; null keeps the page's own selection.
    const char* item = nullptr;
};
// Lets gtest print a parameter as "page on profile" in failure output instead of raw bytes.
void PrintTo(const Demo& d, std::ostream* os) { *os << d.page << " on " << d.profile; }

// A page's full device has no list entry; each reduced device of it picks a different entry from
// the same list, such as the three Nh3Page entries in list 1131.
const Demo kDemos[] = {
    {"temperature", "TemperaturePage"},
    {"temhum", "TemHumidityPage"},
    {"kanban", "TemHumKanbanPage"},
    {"dewtem", "DewTemPage"},
    {"waterleak", "WaterLeakPage"},
    {"smoke", "SmokePage"},
    {"infrared", "InfraredPage"},
    {"illum6w", "Illum6WPage"},
    {"illum20w", "Illum20WPage"},
    {"illum6w-temhum", "Illum6WTemHumPage"},
    {"illum20w-temhum", "Illum20WTemHumPage"},
    {"wind-direction", "WindDirectionPage"},
    {"wind-speed", "WindSpeedPage"},
    {"soil-3in1", "ThreeInOneSoilPage"},
    {"soil-tem-moisture", "SoilTempMoisturePage"},
    {"soil-moisture", "SoilMoisturePage"},
    {"soil-conductivity", "SoilConductivityPage"},
    {"soil-ph", "SoilPhPage"},
    {"soil-tension", "SoilTensionPage"},
    {"current", "CurrentCollectorPage"},
    {"lampblack", "LampblackPage"},
    {"noise", "NoisePage"},
    {"airpressure", "AirPressurePage"},
    {"raingauge", "RainGaugePage"},
    {"co2blinds", "Co2BlindsPage"},
    {"radiation", "RadiationPage"},
    {"uv", "UvPage"},
    {"pmblinds", "PmBlindsPage"},
    {"rainsnow", "RainSnowPage"},
    {"pm", "PmPage"},
    {"dusttester", "DustTesterPage"},
    {"eva", "EvaPage"},
    {"watergauge", "WaterGaugePage"},
    {"tilt", "TiltPage"},
    {"ph", "PhPage"},
    {"ec", "EcPage"},
    {"do", "DoPage"},
    {"turbidity", "TurbidityPage"},
    {"cl", "ClPage"},
    {"nhn", "NhnPage"},
    {"lamp", "LampPage"},
    {"co2", "Co2Page"},
    {"co2-only", "Co2Page", 1237, "CO2"},
    {"co", "CoPage"},
    {"co-only", "CoPage", 1236, "CO"},
    {"tvoc", "TvocPage"},
    {"so2", "So2Page"},
    {"so2-only", "So2Page", 1235, "SO2"},
    {"no2", "No2Page"},
    {"no2-only", "No2Page", 1234, "NO2"},
    {"o2", "O2Page"},
    {"o2-only", "O2Page", 1132, "O2 0-25%vol"},
    {"h2s", "H2sPage"},
    {"h2s-only", "H2sPage", 1166, "H2S"},
    {"nh3", "Nh3Page"},
    {"nh3-100", "Nh3Page", 1131, "NH3&Tem&Hum 0-100ppm"},
    {"nh3-500", "Nh3Page", 1131, "NH3&Tem&Hum 0-500ppm"},
    {"nh3-only", "Nh3Page", 1131, "NH3 0-50ppm"},
    {"o3", "O3Page"},
    {"o3-100", "O3Page", 1200, "O3&Tem&Hum 0-100ppm"},
    {"o3-only", "O3Page", 1200, "O3 0-10ppm"},
    {"multigas", "MultiGasPage"},
    {"hcho", "HchoPage"},
    {"hcho-only", "HchoPage", 1600, "HCHO"},
    {"ch4", "Ch4Page"},
    {"ch4-only", "Ch4Page", 1607, "CH4"},
    {"sf6", "Sf6Page"},
    {"sf6-only", "Sf6Page", 1657, "SF6"},
};

// Checks kDemos against both registries in both directions: each entry names a known page and a
// known profile, and each registered page and profile has an entry.
TEST(EveryPage, HasADemoDeviceAndEveryDeviceHasAPage) {
    std::set<std::string> pagesWithDemo, listed;
    for (const Demo& d : kDemos) {
        EXPECT_NE(pages::FindPage(d.page), nullptr) << d.page;
        EXPECT_NE(sim::FindProfile(d.profile), nullptr) << d.profile;
        // insert's second is false on a repeat, so a profile listed twice fails here.
        EXPECT_TRUE(listed.insert(d.profile).second) << d.profile << " listed twice";
        pagesWithDemo.insert(d.page);
    }
    // count on a set is 0 or 1, so this fails for a registered page class that no entry names.
    for (const pages::PageInfo& p : pages::AllPages()) EXPECT_TRUE(pagesWithDemo.count(p.className)) << p.className;
    for (const sim::Profile& p : sim::AllProfiles()) EXPECT_TRUE(listed.count(p.name)) << p.name << " has no page";
}

// What every table must keep: each box and button one control, every id a
// list names a control of the page, block boxes inside the block and one per
// word (unless one Inquire reads them together), a polled row something to
// read, a lock on buttons.
TEST(EveryPage, TablesKeepTheirInvariants) {
    Link link;
    for (const pages::PageInfo& info : pages::AllPages()) {
        SCOPED_TRACE(info.className);
        auto made = info.make(link);
        // Only table-driven pages carry a PageTable; the ASSERT ends the whole test at the first
        // page that is not one.
        auto* page = dynamic_cast<pages::TablePage*>(made.get());
        ASSERT_NE(page, nullptr);
        const pages::PageTable& t = page->table();
        EXPECT_EQ(info.templateId, t.templateId);
        // Box and Set up ids seen so far, for duplicates within the page and, after the loop, an
        // id used as both.
        std::set<int> edits, setups;
        // The lock of the first row seen for each Inquire id; later rows of that Inquire must
        // match it.
        std::map<int, pages::Lock> inquireLocks;
        for (const pages::Row& row : t.rows) {
            SCOPED_TRACE(row.label);
            // A zero id means the row has no box, so only nonzero ids enter the duplicate check.
            EXPECT_TRUE(!row.edit || edits.insert(row.edit).second) << "box " << row.edit << " twice";
            EXPECT_TRUE(!row.setup || setups.insert(row.setup).second) << "Set up " << row.setup << " twice";
            // Each id the row names, whether box, Inquire or Set up, must be a control of the page
            // unless it is 0.
            for (int id : {row.edit, row.inquire, row.setup}) EXPECT_TRUE(!id || page->Has(id)) << id;
            if (row.poll) {
                EXPECT_NE(row.edit, 0) << "a polled row has a box";
                // A polled row needs a source for its value: its own Inquire, a read description,
                // or variants.
                EXPECT_TRUE(row.inquire || row.read.kind != pages::Read::None || !row.variants.empty());
            }
            // A row marked as an action that has an Inquire must also have a Set up.
            EXPECT_FALSE(row.action && row.inquire && !row.setup) << "an action is something written";
            EXPECT_TRUE(row.lock == pages::Lock::Always || row.inquire || row.setup) << "a lock without buttons";
            EXPECT_TRUE(row.lock != pages::Lock::FullType || t.typeList) << "a full type without a type list";
            EXPECT_TRUE(!row.inBlock || (t.block && row.edit)) << "a block box without a block";
            EXPECT_TRUE(row.inBlock || row.blockShow.kind == pages::Read::None) << "a block show outside the block";
            if (row.inquire) {
                // emplace keeps the existing entry on a repeat, so this compares the first row's
                // lock with this row's; the first row of an Inquire always passes.
                EXPECT_EQ(inquireLocks.emplace(row.inquire, row.lock).first->second, row.lock)
                    << "rows of Inquire " << row.inquire << " lock it differently";
            }
        }
        // Runs after every row is seen, so the order of the rows does not matter.
        for (int id : setups) EXPECT_FALSE(edits.count(id)) << id << " is a box and a button";
        EXPECT_TRUE(page->Has(t.realTimeBox));
        EXPECT_FALSE(edits.count(t.realTimeBox));
        // The polled read set may only name row boxes.
        for (int id : page->ReadSet()) EXPECT_TRUE(edits.count(id)) << "polled " << id;
        if (t.typeList) {
            EXPECT_TRUE(page->Has(t.typeList->id));
            // selected indexes entries, so it must be below their count; a negative value is not
            // checked.
            EXPECT_LT(t.typeList->selected, static_cast<int>(t.typeList->entries.size()));
        }
        if (t.block) {
            // A block page reads through the block, so its polled set must be empty.
            EXPECT_TRUE(page->ReadSet().empty()) << "a block read replaces the polled rows";
            EXPECT_GE(t.block->count, 1);
            EXPECT_LE(t.block->count, 125);
            // Equal data pointers mean the block refers to the page's own row storage.
            EXPECT_EQ(t.block->rows.data(), t.rows.data()) << "the block fills the page's own rows";
            EXPECT_EQ(t.block->rows.size(), t.rows.size());
            const std::vector<pages::BlockField> fields = t.block->Fields();
            EXPECT_FALSE(fields.empty());
            std::map<int, int> inquireOfWord;
            for (const pages::BlockField& f : fields) {
                // Unsigned32 and Float fields take two consecutive words; every other kind takes
                // one.
                const bool two = f.show.kind == pages::Read::Unsigned32 || f.show.kind == pages::Read::Float;
                EXPECT_GE(f.word, 0) << "field " << f.edit;
                // The field's last word must lie in the block: with count 4 a two-word field may
                // start at word 2 (2 + 2 ≤ 4) but not at word 3.
                EXPECT_LE(f.word + (two ? 2 : 1), int{t.block->count}) << "field " << f.edit;
                // Dereferenced unchecked, so every block field's box must belong to a row.
                const int inquire = page->RowOfEdit(f.edit)->inquire;
                const auto [it, first] = inquireOfWord.emplace(f.word, inquire);
                // A word may be claimed again only when both claims have the same nonzero Inquire;
                // a word first claimed by a row with no Inquire cannot be shared.
                EXPECT_TRUE(first || (inquire && it->second == inquire)) << "word " << f.word << " twice";
            }
        }
    }
}

// One instance per kDemos entry.
class DemoDevices : public ::testing::TestWithParam<Demo> {};

// Every enabled Inquire reads the device, and one real-time tick fills the
// polled boxes again, with no message.
TEST_P(DemoDevices, EveryInquireAndTheTickReadTheDevice) {
    const Demo& d = GetParam();
    const sim::Profile* profile = sim::FindProfile(d.profile);
    ASSERT_NE(profile, nullptr);
    Console con(sim::Device::Config::Of(*profile));
    ASSERT_EQ(con.main->scan().Run(), app::BaudRateTest::Outcome::ShortFrame);
    // Drops what the scan left with the host, so the message checks below see only the page's
    // work.
    con.host.clear();
    pages::DevicePage* page = con.main->ShowPage(d.page);
    ASSERT_NE(page, nullptr);
    // A reduced device selects its entry before inquiring, so the rows enabled below are those of
    // that device.
    if (d.item) {
        const auto& items = page->control(d.list).items;
        const auto it = std::find(items.begin(), items.end(), d.item);
        ASSERT_NE(it, items.end()) << d.item;
        page->SelectCombo(d.list, static_cast<int>(it - items.begin()));
    }
    int read = 0;
    for (const auto& row : page->Rows()) {
        if (!row.inquire || !page->IsEnabled(row.inquire)) continue;
        // Emptied first, so only this click can have filled the box.
        page->SetItemText(row.edit, "");
        page->Click(row.inquire);
        ++read;
    }
    // Without this, a page whose every Inquire is disabled would pass with nothing read.
    EXPECT_GE(read, 1);
    for (const auto& row : page->Rows()) {
        // Skips a row with a disabled Inquire, or with no Inquire but a Set up; a row with neither
        // is still checked.
        if (row.inquire ? !page->IsEnabled(row.inquire) : row.setup != 0) continue;  // a value only written
        const std::string text = page->GetItemText(row.edit);
        EXPECT_FALSE(text.empty()) << row.label;
        // "err" fills the box yet marks a failed read.
        EXPECT_NE(text, "err") << row.label;
        EXPECT_NE(text, "Wind Direction") << "a direction is shown";
    }
    EXPECT_TRUE(con.host.messages.empty()) << con.LastMessage().text;

    const auto* table = dynamic_cast<const pages::TablePage*>(page);
    ASSERT_NE(table, nullptr);
    // The boxes a tick should refill: the polled set plus, on a block page, every block field's
    // box.
    std::vector<int> refreshed(table->ReadSet().begin(), table->ReadSet().end());
    if (table->table().block)
        for (const pages::BlockField& f : table->table().block->Fields()) refreshed.push_back(f.edit);
    // On a reduced type, boxes of rows marked follows are left out; the tick is not expected to
    // fill them.
    std::erase_if(refreshed, [&](int id) {
        const pages::Row* row = table->RowOfEdit(id);
        return row && row->follows && table->TypeReduced();
    });
    // Real Time is turned on before the boxes are emptied, so only the tick can refill them.
    page->Click(page->realTimeBox());
    for (int id : refreshed) page->SetItemText(id, "");
    con.main->Timer(app::kPollTimer);
    for (int id : refreshed) EXPECT_FALSE(page->GetItemText(id).empty()) << id;
    EXPECT_TRUE(con.host.messages.empty()) << con.LastMessage().text;
}

// gtest test names allow only letters, digits and underscores, so every other character becomes
// '_': Co2Page with co2-only gives Co2Page_co2_only.
INSTANTIATE_TEST_SUITE_P(All, DemoDevices, ::testing::ValuesIn(kDemos), [](const auto& p) {
    std::string name = std::string(p.param.page) + "_" + p.param.profile;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

}  // namespace
}  // namespace veltrano
