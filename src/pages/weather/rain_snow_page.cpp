/*
 * Describes the rain and snow page for TablePage: a state on register 0, polled on its own, plus a
 * reset delay in seconds (register 51) and a sensitivity (register 52), both read and written as
 * integers.
 */
#include "pages/weather/rain_snow_page.h"

namespace veltrano::pages {
namespace {

// Delay and sensitivity stay usable while the state is watched.
constexpr Row kRows[] = {
    {.edit = 1282, .label = "Rain and Snow", .reg = 0, .read = Status(0, 1), .inquire = 1284, .poll = 1},
    {.edit = 1283, .label = "Current alarm reset delay", .unit = "S", .reg = 51, .read = kUnsigned, .inquire = 1285,
     .write = kWriteInteger, .setup = 1016, .lock = Lock::Never},
    {.edit = 1017, .label = "Sensitivity", .reg = 52, .read = kUnsigned, .inquire = 1018, .write = kWriteInteger,
     .setup = 1019, .lock = Lock::Never},
};

}  // namespace

const PageTable RainSnowPage::kTable = {
    .templateId = 179,
    .className = "RainSnowPage",
    .rows = kRows,
    .realTimeBox = 1015,
};

RainSnowPage::RainSnowPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
