/*
 * Describes the NH3 transmitter page for TablePage. It has six type entries, three ranges each
 * with and without temperature and humidity. Rows cover humidity (0), temperature (1) and NH3 (2),
 * plus the limits and calibrations at 48 to 56. The NH3 reading and its upper, under and
 * calibration rows change scale with the selected range through kGasRange; temperature and
 * humidity rows stay in tenths.
 */
#include "pages/gas/nh3_page.h"

namespace veltrano::pages {
namespace {

// The category container fills the list and selects "NH3&Tem&Hum 0-50ppm".
constexpr const char* kGasOnly[] = {"NH3 0-50ppm", "NH3 0-100ppm", "NH3 0-500ppm"};
constexpr const char* kEntries[] = {"NH3 0-50ppm", "NH3 0-100ppm", "NH3 0-500ppm", "NH3&Tem&Hum 0-50ppm", "NH3&Tem&Hum 0-100ppm", "NH3&Tem&Hum 0-500ppm"};
// selected counts from 0 in kEntries. Indexes 0 to 2 are the gas-only ranges, so 3 is "NH3&Tem&Hum
// 0-50ppm". All three gas-only entries are reduced.
constexpr TypeList kTypeList{.id = 1131, .reduced = kGasOnly, .entries = kEntries, .selected = 3, .locked = true};

// The 0-50 ppm range counts hundredths of ppm; 0-100 and 0-500 ppm whole ppm.
constexpr const char* kFineRange[] = {"NH3 0-50ppm", "NH3&Tem&Hum 0-50ppm"};
// For an entry in kFineRange, the NH3 rows read with kHundredths and write with kWriteHundredths
// in place of kUnsigned and kWriteInteger. For example, a word of 1234 shows as 12.34 ppm on the
// 0-50 ppm range but as 1234 ppm on 0-100 or 0-500 ppm.
constexpr Variant kGasRange[] = {{kFineRange, kHundredths, kWriteHundredths}};

// Limits and calibrations stay usable while the readings are polled.
constexpr Row kRows[] = {
    {.edit = 1087, .label = "Temperature", .unit = "℃", .reg = 1, .read = kTenths, .inquire = 1107, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1088, .label = "Humidity", .unit = "%RH", .reg = 0, .read = kTenths, .inquire = 1108, .follows = true,
     .poll = 1, .lock = Lock::FullType},
    {.edit = 1089, .label = "NH3", .unit = "ppm", .reg = 2, .read = kUnsigned, .inquire = 1109, .variants = kGasRange,
     .poll = 1},
    {.edit = 1090, .label = "Tem Upper", .unit = "℃", .reg = 48, .read = kTenths, .inquire = 1110,
     .write = kWriteTenths, .setup = 1111, .follows = true, .lock = Lock::Never},
    {.edit = 1091, .label = "Tem Under", .unit = "℃", .reg = 49, .read = kTenths, .inquire = 1112,
     .write = kWriteTenths, .setup = 1113, .follows = true, .lock = Lock::Never},
    {.edit = 1092, .label = "Tem Cali", .unit = "℃", .reg = 50, .read = kTenths, .inquire = 1114,
     .write = kWriteTenths, .setup = 1115, .follows = true, .lock = Lock::Never},
    {.edit = 1093, .label = "Hum Upper", .unit = "%RH", .reg = 51, .read = kTenths, .inquire = 1116,
     .write = kWriteTenths, .setup = 1117, .follows = true, .lock = Lock::Never},
    {.edit = 1094, .label = "Hum Under", .unit = "%RH", .reg = 52, .read = kTenths, .inquire = 1118,
     .write = kWriteTenths, .setup = 1119, .follows = true, .lock = Lock::Never},
    {.edit = 1103, .label = "Hum Cali", .unit = "%RH", .reg = 53, .read = kTenths, .inquire = 1120,
     .write = kWriteTenths, .setup = 1121, .follows = true, .lock = Lock::Never},
    {.edit = 1104, .label = "NH3 Upper", .unit = "ppm", .reg = 54, .read = kUnsigned, .inquire = 1122,
     .write = kWriteInteger, .setup = 1123, .variants = kGasRange, .lock = Lock::Never},
    {.edit = 1105, .label = "NH3 Under", .unit = "ppm", .reg = 55, .read = kUnsigned, .inquire = 1124,
     .write = kWriteInteger, .setup = 1125, .variants = kGasRange, .lock = Lock::Never},
    {.edit = 1106, .label = "NH3 Cali", .unit = "ppm", .reg = 56, .read = kUnsigned, .inquire = 1126,
     .write = kWriteInteger, .setup = 1127, .variants = kGasRange, .lock = Lock::Never},
};

}  // namespace

// The Real Time box is control 1015 of template 152; no refusal fields are set here.
const PageTable Nh3Page::kTable = {
    .templateId = 152,
    .className = "Nh3Page",
    .rows = kRows,
    .realTimeBox = 1015,
    .typeList = &kTypeList,
};

Nh3Page::Nh3Page(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
