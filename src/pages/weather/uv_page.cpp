/*
 * Describes the UV page for TablePage: UV intensity and index, temperature and humidity, each
 * polled on its own, and two deviations read and written in tenths. Registers run humidity 0,
 * temperature 1, UV 2, index 3, so the temperature row comes first in the table but reads register
 * 1.
 */
#include "pages/weather/uv_page.h"

namespace veltrano::pages {
namespace {

constexpr const char* kUvOnly[] = {"UV"};
constexpr const char* kEntries[] = {"UV", "UV&Tem&Hum"};
// selected = 1 starts on "UV&Tem&Hum"; the temperature and humidity readings are the only rows
// marked Lock::FullType.
constexpr TypeList kTypeList{.id = 1270, .reduced = kUvOnly, .entries = kEntries, .selected = 1, .locked = true};

// The deviations stay settable while the readings run.
constexpr Row kRows[] = {
    {.edit = 1271, .label = "Temperature", .unit = "℃", .reg = 1, .read = kTenths, .inquire = 1274, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1272, .label = "Humidity", .unit = "%RH", .reg = 0, .read = kTenths, .inquire = 1275, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1273, .label = "UV Intensity", .unit = "mW/cm2", .reg = 2, .read = kHundredths, .inquire = 1276,
     .poll = 1},
    {.edit = 1056, .label = "UV index", .reg = 3, .read = kUnsigned, .inquire = 1070, .poll = 1},
    {.edit = 1071, .label = "Tem Deviation", .unit = "℃", .reg = 81, .read = kTenths, .inquire = 1072,
     .write = kWriteTenths, .setup = 1074, .follows = true, .lock = Lock::Never},
    {.edit = 1057, .label = "Hum Deviation", .unit = "%RH", .reg = 80, .read = kTenths, .inquire = 1073,
     .write = kWriteTenths, .setup = 1075, .follows = true, .lock = Lock::Never},
};

}  // namespace

const PageTable UvPage::kTable = {
    .templateId = 177,
    .className = "UvPage",
    .rows = kRows,
    .realTimeBox = 1069,
    .typeList = &kTypeList,
};

UvPage::UvPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
