// What the bytes of a head's parameter bank and the temperature sensors mean
// in the active build: the voltage bytes, one per temperature from the
// warmest down, then the EF factor byte. A voltage byte b stands for
// b x 55 / 256 volts divided by the head's EF factor.
#pragma once

#include <cstdint>

namespace corvale {

// Voltage bytes per bank (31 or 60); the EF byte follows them.
int VoltageByteCount();
// The temperature of voltage byte j, in degrees Celsius.
double VoltageByteTemperature(int j);

double DecodeVoltage(uint8_t byte, double ef);
// byte = volts x EF x 256 / 55 rounded; false when that is outside 0 to 255.
bool EncodeVoltage(double volts, double ef, uint8_t& byte);
double DecodeEf(uint8_t byte);
// byte = EF x 100 rounded; false when that is outside 0 to 255.
bool EncodeEf(double ef, uint8_t& byte);

// Degrees Celsius of a sensor reading, to one decimal (towards zero); a
// reading of 255 (no sensor) is 0.
double SensorTemperature(uint8_t reading);

} // namespace corvale
