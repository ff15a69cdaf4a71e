// Bank bytes and sensor readings as the head-control dialog reads them: the
// voltage scale with the EF factor, the rounding, the bytes the printer
// cannot hold, and the temperatures of voltage bytes and sensors.
#include "driver/HeadBankCodec.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvale {
namespace {

// Decoding computes byte * 55 / 256 / EF, so 64 at EF 0.5 gives 13.75 / 0.5 = 27.5 V. Encoding
// inverts this and rounds: 27.7 V at EF 1 is 128.93 and becomes 129, while 54.9 V is 255.53,
// rounds to 256 and is refused.
TEST(HeadBankCodec, VoltageBytesScaleBy55Over256VoltsDividedByTheEf)
{
    const struct {
        uint8_t byte;
        double ef, volts;
    } decodes[] = {{128, 1.0, 27.5}, {64, 0.5, 27.5}, {0, 1.0, 0.0}, {255, 1.0, 54.78515625}, {128, 2.0, 13.75}};
    for (const auto& d : decodes)
        EXPECT_DOUBLE_EQ(DecodeVoltage(d.byte, d.ef), d.volts) << int(d.byte) << " " << d.ef;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double volts, ef;
        bool fits;
        int byte;
    } encodes[] = {
        {27.5, 1.0, true, 128},   {27.5, 0.5, true, 64},  {0.0, 1.0, true, 0},      {-0.1, 1.0, true, 0},
        {-0.33, 1.0, false, 0},   {54.89, 1.0, true, 255}, {54.9, 1.0, false, 0},   {40.0, 1.5, false, 0},
        {27.6, 1.0, true, 128},   {27.7, 1.0, true, 129},  {1e300, 1.0, false, 0},  {nan, 1.0, false, 0},
    };
    for (const auto& e : encodes) {
        // 77 is a marker: a refused value must leave the caller's byte untouched.
        uint8_t byte = 77;
        EXPECT_EQ(EncodeVoltage(e.volts, e.ef, byte), e.fits) << e.volts << " " << e.ef;
        EXPECT_EQ(byte, e.fits ? e.byte : 77) << e.volts << " " << e.ef;
    }
}

TEST(HeadBankCodec, EfBytesAreHundredths)
{
    // The cases agree with adding one half and cutting towards zero: -0.01 gives -1 + 0.5 = -0.5
    // and is stored as 0, whereas -0.02 gives -1.5, becomes -1 and is refused.
    const struct {
        double ef;
        bool fits;
        int byte;
    } cases[] = {{1.0, true, 100}, {0.5, true, 50}, {1.234, true, 123}, {1.235, true, 124},
                 {2.55, true, 255}, {2.56, false, 0}, {-0.02, false, 0}, {-0.01, true, 0}, {0.004, true, 0}};
    for (const auto& c : cases) {
        uint8_t byte = 77;
        EXPECT_EQ(EncodeEf(c.ef, byte), c.fits) << c.ef;
        EXPECT_EQ(byte, c.fits ? c.byte : 77) << c.ef;
    }
    EXPECT_DOUBLE_EQ(DecodeEf(100), 1.0);
    EXPECT_DOUBLE_EQ(DecodeEf(180), 1.8);
}

TEST(HeadBankCodec, SensorReadingsToOneDecimalTowardsZero)
{
    EXPECT_NEAR(SensorTemperature(128), 24.8, 1e-9);
    EXPECT_NEAR(SensorTemperature(200), -1.6, 1e-9);
    // 255 breaks the falling scale of the two readings above and gives exactly 0.
    EXPECT_EQ(SensorTemperature(255), 0.0);
}

TEST(HeadBankCodec, VoltageByteTemperaturesOfEachBuild)
{
    SelectModel(kR920A);
    EXPECT_EQ(VoltageByteCount(), 31);
    EXPECT_DOUBLE_EQ(VoltageByteTemperature(0), 40.0);
    EXPECT_DOUBLE_EQ(VoltageByteTemperature(30), 10.0);
    SelectModel(kQXR580);
    EXPECT_EQ(VoltageByteCount(), 60);
    EXPECT_DOUBLE_EQ(VoltageByteTemperature(0), 40.4);
    // 59 steps of 0.6 down from 40.4 end at 5.0; the other build takes 30 steps of 1 from 40 to
    // 10.
    EXPECT_NEAR(VoltageByteTemperature(59), 5.0, 1e-12);
    // The selected model outlives the test, so R920A is put back for later tests in the same
    // process.
    SelectModel(kR920A);
}

} // namespace
} // namespace corvale
