/*
 * Describes the CO transmitter page for TablePage: humidity, temperature and CO at registers 0, 1
 * and 2, polled, with no limit or calibration rows.
 */
#include "pages/gas/co_page.h"

namespace veltrano::pages {
namespace {

// The category container fills the list and selects "CO&Tem&Hum".
constexpr const char* kGasOnly[] = {"CO"};
constexpr const char* kEntries[] = {"CO", "CO&Tem&Hum"};
// selected = 1 picks "CO&Tem&Hum" in kEntries; "CO" alone is the reduced entry.
constexpr TypeList kTypeList{.id = 1236, .reduced = kGasOnly, .entries = kEntries, .selected = 1, .locked = true};

// CO reads in tenths here, so a word of 125 shows as 12.5 ppm.
constexpr Row kRows[] = {
    {.edit = 1068, .label = "Temperature", .unit = "℃", .reg = 1, .read = kTenths, .inquire = 1065, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1054, .label = "Humidity", .unit = "%RH", .reg = 0, .read = kTenths, .inquire = 1066, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1055, .label = "CO", .unit = "ppm", .reg = 2, .read = kTenths, .inquire = 1067, .poll = 1},
};

}  // namespace

const PageTable CoPage::kTable = {
    .templateId = 146,
    .className = "CoPage",
    .rows = kRows,
    .realTimeBox = 1069,
    .typeList = &kTypeList,
};

CoPage::CoPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
