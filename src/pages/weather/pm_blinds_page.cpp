/*
 * Describes the PM model of the type C weather sensor for TablePage: seven readings polled row by
 * row, the virtual address, and a hidden display-position row on register 2100. Unlike its CO2
 * counterpart, that hidden row has a read and a write. Both models build their type list the same
 * way through SensorTypes, differing only in the model name.
 */
#include "pages/weather/pm_blinds_page.h"

#include "pages/weather/type_c.h"

namespace veltrano::pages {
namespace {

using namespace type_c;

constexpr const char* kBlinds[] = {"PM blinds"};
constexpr const char* kEntries[] = {"PM blinds", "Type C Weather"};
// Same shape as the CO2 page's list: this model alone in the reduced list, then the general type C
// entry.
constexpr TypeList kTypeList = SensorTypes(kBlinds, kEntries);

// The address stays settable while the readings run.
constexpr Row kRows[] = {
    {.edit = 1277, .label = "Temperature", .unit = "℃", .reg = kTemperature, .read = kTenths, .inquire = 1279,
     .poll = 1},
    {.edit = 1278, .label = "Humidity", .unit = "%RH", .reg = kHumidity, .read = kTenths, .inquire = 1280, .poll = 1},
    {.edit = 1016, .label = "Noise", .unit = "db", .reg = kNoise, .read = kTenths, .inquire = 1011, .poll = 1},
    {.edit = 1017, .label = "PM2.5", .unit = "ug/m3", .reg = kPm25OrCo2, .read = kUnsigned, .inquire = 1018, .poll = 1},
    {.edit = 1019, .label = "PM10", .unit = "ug/m3", .reg = kPm10, .read = kUnsigned, .inquire = 1020, .poll = 1},
    {.edit = 1021, .label = "Atmosphere", .unit = "Kpa", .reg = kAtmosphere, .read = kTenths, .inquire = 1022,
     .poll = 1},
    {.edit = 1023, .label = "Illumination", .unit = "Lux", .reg = kIllumination, .read = kUnsigned32,
     .inquire = 1024, .poll = 1},
    {.edit = 1027, .label = "Device Virtual Multiple Address", .reg = kVirtualAddress, .read = kUnsigned,
     .inquire = 1028, .write = kWriteInteger, .setup = 1029, .follows = true, .lock = Lock::Never},
    // Never shown, but it works when its buttons are sent.
    {.edit = 1030, .label = "PM2.5 and PM10 Diplay Position", .reg = 2100, .read = kUnsigned, .inquire = 1031,
     .write = kWriteInteger, .setup = 1032, .hidden = true, .lock = Lock::Never},
};

}  // namespace

// The hidden row's ids 1030 to 1032 are the same ones the CO2 page declares for its leftover row.
const PageTable PmBlindsPage::kTable = {
    .templateId = 178,
    .className = "PmBlindsPage",
    .rows = kRows,
    .realTimeBox = 1281,
    .typeList = &kTypeList,
};

PmBlindsPage::PmBlindsPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
