// The stand-in plug-in's data path to the emulated printer: the frames of
// the USB device socket with codes of its own, on a socket of its own.
#pragma once

#include <cstdint>
#include <string>

namespace corvale::emulator {

namespace velpactl {
constexpr uint32_t kWriteBlock = 0; // one ring block; status 234 when the printer has no room
constexpr uint32_t kStart = 1;
constexpr uint32_t kContinue = 2;
constexpr uint32_t kStop = 3;
constexpr uint32_t kProgress = 4; // int32 blocks printed
} // namespace velpactl

// The plug-in's blocks have the nominal size whatever the record size.
constexpr uint32_t kVelpaBlockBytes = 524288;

// $QEL_VELPA_DEVICE, else /run/qelvelpa.sock.
std::string VelpaSocketPath();

} // namespace corvale::emulator
