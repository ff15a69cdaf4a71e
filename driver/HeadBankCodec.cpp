/*
 * Converts bank and sensor bytes to volts, EF factors and degrees, and volts and factors back to
 * bytes, with the active model's bank size and temperature steps.
 */
#include "driver/HeadBankCodec.h"

#include "driver/models/ModelProfile.h"

#include <cmath>

namespace corvale {

namespace {

constexpr double kVoltsPerStep = 55.0 / 256.0;

// Rounds as the printer's banks were always written: + 0.5, towards zero.
bool ToByte(double scaled, uint8_t& byte)
{
    const double value = std::trunc(scaled + 0.5);
    // The negated range refuses NaN too, ahead of a cast that is undefined for values a byte
    // cannot hold.
    if (!(value >= 0.0 && value <= 255.0))
        return false;
    byte = static_cast<uint8_t>(value);
    return true;
}

} // namespace

int VoltageByteCount()
{
    return ActiveModel().bankBytes - 1;
}

double VoltageByteTemperature(int j)
{
    return ActiveModel().voltageTopTemperature - ActiveModel().voltageStepTemperature * j;
}

double DecodeVoltage(uint8_t byte, double ef)
{
    return byte / ef * kVoltsPerStep;
}

bool EncodeVoltage(double volts, double ef, uint8_t& byte)
{
    // 11 V at EF 1.0 scales to 51.2 and is stored as 51, which decodes to about 10.96 V.
    return ToByte(volts * ef / kVoltsPerStep, byte);
}

double DecodeEf(uint8_t byte)
{
    return byte * 0.01;
}

bool EncodeEf(double ef, uint8_t& byte)
{
    return ToByte(ef * 100.0, byte);
}

double SensorTemperature(uint8_t reading)
{
    // 255 would divide by zero below. A reading of 128 gives 24.8.
    if (reading == 255)
        return 0.0;
    const double r = reading;
    const double t = 1.0 / (std::log(r / (255.0 - r)) / 3910.0 + 1.0 / 298.0) - 273.0;
    return std::trunc(10.0 * t + 0.5) / 10.0;
}

} // namespace corvale
