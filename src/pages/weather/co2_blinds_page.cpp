/*
 * Describes the CO2 model of the type C weather sensor for TablePage: six readings, each polled on
 * its own with no block read, the virtual address, and a hidden row with no register. Registers
 * come from the shared type_c constants, so this page and the PM page read the same registers; the
 * CO2 row uses the register the PM page labels PM2.5.
 */
#include "pages/weather/co2_blinds_page.h"

#include "pages/weather/type_c.h"

namespace veltrano::pages {
namespace {

using namespace type_c;

// The short type list names only this model; kEntries adds the general "Type C Weather" entry.
constexpr const char* kBlinds[] = {"CO2 blinds"};
constexpr const char* kEntries[] = {"CO2 blinds", "Type C Weather"};
constexpr TypeList kTypeList = SensorTypes(kBlinds, kEntries);

// The address stays settable while the readings run.
constexpr Row kRows[] = {
    {.edit = 1309, .label = "Temperature", .unit = "℃", .reg = kTemperature, .read = kTenths, .inquire = 1315,
     .poll = 1},
    {.edit = 1310, .label = "Humidity", .unit = "%RH", .reg = kHumidity, .read = kTenths, .inquire = 1316, .poll = 1},
    {.edit = 1311, .label = "Noise", .unit = "db", .reg = kNoise, .read = kTenths, .inquire = 1317, .poll = 1},
    {.edit = 1312, .label = "CO2", .unit = "ppm", .reg = kPm25OrCo2, .read = kUnsigned, .inquire = 1318, .poll = 1},
    {.edit = 1313, .label = "Atmosphere", .unit = "Kpa", .reg = kAtmosphere, .read = kTenths, .inquire = 1319,
     .poll = 1},
    {.edit = 1314, .label = "Illumination", .unit = "Lux", .reg = kIllumination, .read = kUnsigned32,
     .inquire = 1320, .poll = 1},
    {.edit = 1322, .label = "Device Virtual Multiple Address", .reg = kVirtualAddress, .read = kUnsigned,
     .inquire = 1323, .write = kWriteInteger, .setup = 1324, .follows = true, .lock = Lock::Never},
    // Left over from the PM model's layout: never shown, and its buttons do nothing here.
    {.edit = 1030, .label = "PM2.5 and PM10 Display Position", .inquire = 1031, .setup = 1032, .hidden = true,
     .lock = Lock::Never},
};

}  // namespace

// Sets no block and no read or write texts, unlike the tilt and water gauge tables.
const PageTable Co2BlindsPage::kTable = {
    .templateId = 182,
    .className = "Co2BlindsPage",
    .rows = kRows,
    .realTimeBox = 1321,
    .typeList = &kTypeList,
};

Co2BlindsPage::Co2BlindsPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
