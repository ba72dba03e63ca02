/*
 * Describes the multi-sensor page for TablePage. Eighteen readings between registers 0 and 18 are
 * all marked inBlock, and kBlock fetches them in one request; no row sets poll. The hidden,
 * disabled calibration group holds one offset per quantity and uses its own Chinese-worded
 * messages and captions. Rows with blockShow are formatted one way when the block is read and
 * another way when their Inquire button is pressed.
 */
#include "pages/gas/multi_gas_page.h"

namespace veltrano::pages {
namespace {

// This page formats its own readings, with the factor in single precision.
constexpr ReadOp kTenthsSingle = ScaledSingle(0.1, 1);
// Single-precision factors: the second argument is the number of decimals, so a word of 253 gives
// 25.3 in tenths and 2.53 in hundredths.
constexpr ReadOp kHundredthsSingle = ScaledSingle(0.01, 2);
// The block read takes these words as unsigned, where the Inquire buttons
// take them as signed: they differ only from 0x8000 up.
constexpr ReadOp kTenthsFromUnsigned = UnsignedScaledSingle(0.1, 1);
// Worked example for the word 0x8005. As signed it is -32763, or -3276.3 in tenths. As unsigned it
// is 32773, or 3277.3. Tem and Hum carry no blockShow, so they keep the signed reading in both
// paths.
constexpr ReadOp kHundredthsFromUnsigned = UnsignedScaledSingle(0.01, 2);


// The calibration group's own wording.
constexpr ReadTexts kCaliReadTexts{"串口未打开", "读取格式错误", "设备校验值错误", "警告"};
// The read texts say, in order: serial port not open, read format error, wrong device check value,
// warning. The write texts say: write succeeded, serial port not open, wrong reply or device not
// responding, received data differs from what was sent; then come the Information icon and
// warning.
constexpr WriteTexts kCaliWriteTexts{"写入成功", "串口未打开", "返回值错误或设备未响应", "接收与发送数据不一致",
                                     ui::Icon::Information, "警告"};
constexpr WriteOp kCaliWhole = WriteScaled(1);
constexpr WriteOp kCaliTenths = WriteScaled(10);
// Offset write factors of 1, 10 and 100, paired with each Cali row's read scale: tenths reads get
// kCaliTenths and hundredths reads get kCaliHundredths.
constexpr WriteOp kCaliHundredths = WriteScaled(100);

// Fills in what every calibration row shares: hidden, disabled, the group's own read and write
// texts, and the button captions "查询" (query) and "设置" (set). No unit is given.
constexpr Row Cali(int edit, const char* label, uint16_t reg, ReadOp read, int inquire, WriteOp write, int setup) {
    return {.edit = edit, .label = label, .reg = reg, .read = read, .inquire = inquire, .write = write,
            .setup = setup, .hidden = true, .disabled = true, .readTexts = &kCaliReadTexts, .writeTexts = &kCaliWriteTexts,
            .inquireText = "查询", .setupText = "设置"};
}

// The light reading at register 5 is read as 32 bits, and the next reading, TVOC, sits at 7. Each
// Cali label is the quantity followed by 校准 (calibration). 温度 is temperature, 湿度 humidity, 气压
// pressure, 光照 light, 甲醛 formaldehyde and 甲烷 methane. Humidity's offset is at 82 and temperature's
// at 83, matching their readings at 2 and 3.
constexpr Row kRows[] = {
    {.edit = 1286, .label = "PM2.5", .unit = "ug/m3", .reg = 0, .read = kUnsigned, .inquire = 1495, .inBlock = true},
    {.edit = 1287, .label = "PM10", .unit = "ug/m3", .reg = 1, .read = kUnsigned, .inquire = 1497, .inBlock = true},
    {.edit = 1488, .label = "Hum", .unit = "%RH", .reg = 2, .read = kTenthsSingle, .inquire = 1499, .inBlock = true},
    {.edit = 1487, .label = "Tem", .unit = "℃", .reg = 3, .read = kTenthsSingle, .inquire = 1498, .inBlock = true},
    {.edit = 1478, .label = "Pressure", .unit = "KPa", .reg = 4, .read = kTenthsSingle, .inquire = 1500,
     .inBlock = true, .blockShow = kTenthsFromUnsigned},
    {.edit = 1479, .label = "Light", .unit = "Lux", .reg = 5, .read = kUnsigned32, .inquire = 1501, .inBlock = true},
    {.edit = 1480, .label = "TVOC", .unit = "ppb", .reg = 7, .read = kUnsigned, .inquire = 1494, .inBlock = true},
    {.edit = 1481, .label = "CO2", .unit = "ppm", .reg = 8, .read = kUnsigned, .inquire = 1503, .inBlock = true},
    {.edit = 1482, .label = "HCHO", .unit = "ppm", .reg = 9, .read = kHundredthsSingle, .inquire = 1504,
     .inBlock = true, .blockShow = kHundredthsFromUnsigned},
    {.edit = 1483, .label = "O3", .unit = "ppm", .reg = 10, .read = kHundredthsSingle, .inquire = 1505,
     .inBlock = true, .blockShow = kHundredthsFromUnsigned},
    {.edit = 1484, .label = "O2", .unit = "%Vol", .reg = 11, .read = kTenthsSingle, .inquire = 1506,
     .inBlock = true, .blockShow = kTenthsFromUnsigned},
    {.edit = 1485, .label = "H2S", .unit = "ppm", .reg = 12, .read = kUnsigned, .inquire = 1507, .inBlock = true},
    {.edit = 1486, .label = "CH4", .unit = "%LEL", .reg = 13, .read = kUnsigned, .inquire = 1496, .inBlock = true},
    {.edit = 1489, .label = "CO", .unit = "ppm", .reg = 14, .read = kUnsigned, .inquire = 1508, .inBlock = true},
    {.edit = 1490, .label = "NO2", .unit = "ppm", .reg = 15, .read = kTenthsSingle, .inquire = 1509,
     .inBlock = true, .blockShow = kTenthsFromUnsigned},
    {.edit = 1491, .label = "SO2", .unit = "ppm", .reg = 16, .read = kTenthsSingle, .inquire = 1510,
     .inBlock = true, .blockShow = kTenthsFromUnsigned},
    {.edit = 1492, .label = "H2", .unit = "ppm", .reg = 17, .read = kUnsigned, .inquire = 1511, .inBlock = true},
    {.edit = 1493, .label = "NH3", .unit = "ppm", .reg = 18, .read = kUnsigned, .inquire = 1512, .inBlock = true},
    // The calibration group: offsets at the register of the quantity plus 80 (the
    // light offset at 86), built with the disabled style and never shown.
    Cali(1514, "PM2.5校准", 80, kWidened, 1521, kCaliWhole, 1522),
    Cali(1515, "PM10校准", 81, kWidened, 1523, kCaliWhole, 1524),
    Cali(1516, "温度校准", 83, kTenthsSingle, 1525, kCaliTenths, 1526),
    Cali(1517, "湿度校准", 82, kTenthsSingle, 1527, kCaliTenths, 1528),
    Cali(1518, "气压校准", 84, kTenthsSingle, 1529, kCaliTenths, 1530),
    Cali(1519, "光照校准", 86, kWidened, 1531, kCaliWhole, 1532),
    Cali(1533, "TVOC校准", 87, kWidened, 1539, kCaliWhole, 1540),
    Cali(1534, "CO2校准", 88, kWidened, 1541, kCaliWhole, 1542),
    Cali(1535, "甲醛校准", 89, kHundredthsSingle, 1543, kCaliHundredths, 1544),
    Cali(1536, "O3校准", 90, kHundredthsSingle, 1545, kCaliHundredths, 1546),
    Cali(1537, "O2校准", 91, kTenthsSingle, 1547, kCaliTenths, 1548),
    Cali(1538, "H2S校准", 92, kWidened, 1549, kCaliWhole, 1550),
    Cali(1520, "甲烷校准", 93, kWidened, 1557, kCaliWhole, 1558),
    Cali(1552, "CO校准", 94, kWidened, 1559, kCaliWhole, 1560),
    Cali(1553, "NO2校准", 95, kTenthsSingle, 1561, kCaliTenths, 1563),
    Cali(1554, "SO2校准", 96, kTenthsSingle, 1564, kCaliTenths, 1565),
    Cali(1555, "H2校准", 97, kWidened, 1566, kCaliWhole, 1567),
    Cali(1556, "NH3校准", 98, kWidened, 1568, kCaliWhole, 1569),
};

// One request for the whole block, waited for with polls twice as far apart
// as a single read's.
constexpr BlockRead kBlock{.start = 0, .count = 19, .pollMs = 20, .rows = kRows};

}  // namespace

// There is no typeList, so there is no reduced form or variant. readTexts gives the page-wide
// wording, and each Cali row carries its own. The refusal is set but stopsAfterRefusal is not.
const PageTable MultiGasPage::kTable = {
    .templateId = 195,
    .className = "MultiGasPage",
    .rows = kRows,
    .realTimeBox = 1435,
    .refusal = "Please open the serial port first",
    .block = &kBlock,
    .readTexts = &kPageReadTexts,
};

MultiGasPage::MultiGasPage(Link& link) : TablePage(link, kTable) {}

}  // namespace veltrano::pages
