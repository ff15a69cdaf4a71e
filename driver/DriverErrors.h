// Error codes of a driver library: thrown as int, each the id of its message
// in the library's string table. The ports' own codes are in CommandPacket.h.
#pragma once

namespace corvale::drivererror {

constexpr int kNoPort = 2;
constexpr int kCommData = 6;
constexpr int kUnderflow = 8;
constexpr int kSystem = 9;
constexpr int kUnknownMachine = 10;
constexpr int kUnsupportedMode = 12;
constexpr int kNotStarted = 14;
constexpr int kCancelTask = 16;
constexpr int kUsbSpeed = 19;

} // namespace corvale::drivererror
