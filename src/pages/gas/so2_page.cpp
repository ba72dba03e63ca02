/*
 * Describes the SO2 transmitter page as a table that TablePage turns into controls: temperature
 * and humidity follow the type list, and SO2 is read in hundredths.
 */
#include "pages/gas/so2_page.h"

namespace veltrano::pages {
namespace {

// The category container fills the list and selects "SO2&Tem&Hum".
constexpr const char* kGasOnly[] = {"SO2"};
constexpr const char* kEntries[] = {"SO2", "SO2&Tem&Hum"};
// Selecting "SO2" counts as reduced, since reducedUnlessListed stays false. The temperature and
// humidity boxes are then blanked and disabled, their buttons too, and the tick skips them.
constexpr TypeList kTypeList{.id = 1235, .reduced = kGasOnly, .entries = kEntries, .selected = 1, .locked = true};

constexpr Row kRows[] = {
    {.edit = 1073, .label = "Temperature", .unit = "℃", .reg = 1, .read = kTenths, .inquire = 1076, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1074, .label = "Humidity", .unit = "%RH", .reg = 0, .read = kTenths, .inquire = 1077, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1075, .label = "SO2", .unit = "ppm", .reg = 2, .read = kHundredths, .inquire = 1078, .poll = 1},
};

}  // namespace

const PageTable So2Page::kTable = {
    .templateId = 148,
    .className = "So2Page",
    .rows = kRows,
    .realTimeBox = 1079,
    .typeList = &kTypeList,
};

So2Page::So2Page(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
