/*
 * Describes the tilt page as one constant table for TablePage: two angle rows on registers 0 and
 * 1, a mounting-method list on register 82 and a one-item calibration action on register 83. Only
 * the two angle rows are marked inBlock, and kLive covers exactly their registers, so the
 * real-time refresh and each row's Inquire read the same words.
 */
#include "pages/tilt/tilt_page.h"

#include "pages/table_page.h"

namespace veltrano::pages {
namespace {

// Serves as each angle row's read, so the Inquire path converts with factor 0.01 in single
// precision.
constexpr ReadOp kAngle = ScaledSingle(0.01, 2);
// The refresh scales the same words in double precision.
constexpr ReadOp kLiveAngle = Scaled(0.01, 2);

constexpr const char* kMountings[] = {"Horizontal", "Vertical"};
// Paired with kMountings by position: "Horizontal" goes with 101 and "Vertical" with 102.
constexpr uint16_t kMountingCodes[] = {101, 102};
// A code the list does not know leaves the choice shown.
constexpr ListSpec kMountingList{.items = kMountings, .codes = kMountingCodes, .otherCode = 102, .unknownKeeps = true};

constexpr const char* kCalibrations[] = {"Zero point cali"};
constexpr uint16_t kCalibrationCodes[] = {103};
constexpr ListSpec kCalibrationList{.items = kCalibrations, .codes = kCalibrationCodes, .otherCode = 0};

constexpr Row kRows[] = {
    {.edit = 1576, .label = "AngleX", .unit = "°", .reg = 0, .read = kAngle, .inquire = 1579, .inBlock = true,
     .blockShow = kLiveAngle},
    {.edit = 1577, .label = "AngleY", .unit = "°", .reg = 1, .read = kAngle, .inquire = 1580, .inBlock = true,
     .blockShow = kLiveAngle},
    {.edit = 1578, .label = "Installation method", .reg = 82, .read = kListRead, .inquire = 1581,
     .write = kWriteList, .setup = 1582, .list = &kMountingList},
    {.edit = 1583, .label = "Calibration", .reg = 83, .write = kWriteList, .setup = 1585, .list = &kCalibrationList,
     .action = true},
};

// Starts at register 0 and spans 2, covering AngleX (0) and AngleY (1).
constexpr BlockRead kLive{.start = 0, .count = 2, .rows = kRows};

}  // namespace

const PageTable TiltPage::kTable = {
    .templateId = 197,
    .className = "TiltPage",
    .rows = kRows,
    .realTimeBox = 1435,
    .block = &kLive,
    .readTexts = &kPageReadTexts,
    .writeTexts = &kPageWriteTexts,
};

TiltPage::TiltPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
