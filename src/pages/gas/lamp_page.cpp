/*
 * Describes the fume sensor page for TablePage. The fume reading at register 0, in hundredths of
 * mg/m3, is the only polled row. Calibration (register 80, hundredths) and Coefficient (register
 * 512, read and written as a float) work on demand. The version at register 7 has no write op and
 * is hidden. There is no type list, so there is no reduced form.
 */
#include "pages/gas/lamp_page.h"

namespace veltrano::pages {
namespace {

// Only the fume reading is locked while it is polled.
constexpr Row kRows[] = {
    {.edit = 1053, .label = "Fume", .unit = "mg/m3", .reg = 0, .read = kHundredths, .inquire = 1054, .poll = 1},
    {.edit = 1055, .label = "Calibration", .unit = "mg/m3", .reg = 80, .read = kHundredths, .inquire = 1056,
     .write = kWriteHundredths, .setup = 1057, .lock = Lock::Never},
    {.edit = 1058, .label = "Coefficient", .reg = 512, .read = kFloat, .inquire = 1059, .write = kWriteFloat,
     .setup = 1060, .lock = Lock::Never},
    {.edit = 1061, .label = "Version", .reg = 7, .read = kUnsigned, .inquire = 1062, .hidden = true,
     .lock = Lock::Never},
};

}  // namespace

const PageTable LampPage::kTable = {
    .templateId = 144,
    .className = "LampPage",
    .rows = kRows,
    .realTimeBox = 1064,
};

LampPage::LampPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
