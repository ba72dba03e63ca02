/*
 * Describes the radiation page for TablePage: one reading on register 0, polled on its own, and a
 * deviation on register 82 that can be read and written as an integer, with no block or type list.
 */
#include "pages/weather/radiation_page.h"

namespace veltrano::pages {
namespace {

// The deviation stays settable while the reading runs.
constexpr Row kRows[] = {
    {.edit = 1265, .label = "Radiation Value", .unit = "W/m2", .reg = 0, .read = kUnsigned, .inquire = 1267, .poll = 1},
    {.edit = 1266, .label = "Deviation", .unit = "W/m2", .reg = 82, .read = kUnsigned, .inquire = 1268,
     .write = kWriteInteger, .setup = 1016, .lock = Lock::Never},
};

}  // namespace

const PageTable RadiationPage::kTable = {
    .templateId = 176,
    .className = "RadiationPage",
    .rows = kRows,
    .realTimeBox = 1269,
};

RadiationPage::RadiationPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
