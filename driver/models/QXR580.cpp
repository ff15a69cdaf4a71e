// The four-head printer: one head per colour, slanted nozzle rows.
#include "driver/DriverErrors.h"
#include "driver/models/ModelProfile.h"

namespace corvale {

// The initialisers must keep the member order of CModelProfile. The sizes depend on each other:
// 4096 records of 128 bytes fill a block of 524288 bytes exactly, so a change to one needs the
// others checked. The slot ring is max(5, k + 1): k = 4 gives 5 slots and k = 5 gives 6. Bank
// addresses are doubled, so index 3 is sent as 6. Voltage byte j stands for 40.4 - 0.6 * j
// degrees, so byte 2 means 39.2. The single machine id selects printer type 0.
const CModelProfile kQXR580 = {
    .libraryName = "QXR580",
    .iniFileName = "QXR580.INI",
    .maxHeadsPerColour = 1,
    .headCount = 4,
    .hasHeadCounts = false,
    .slantedHeads = true,
    .recordBytes = 128,
    .recordsPerBlock = 4096,
    .usbBlockBytes = 524288,
    .pluginBlockBytes = 524288,
    .ringBlockBytes = 524288,
    .minSlots = 5,
    .slotsPerBlockSpan = 1,
    .slotsExtra = 1,
    // Byte 4 of the reply is not checked.
    .machineIds = {{{0x48, 0x4A, 0x00, 0x00}, 3, 0}},
    .machineIdCount = 1,
    .feedBase = {2201.0, 2201.0, 2201.0},
    .checksUsbSpeed = false,
    .tellsRecordSize = false,
    .serialRefusesAnnounceFF = false,
    .waitsAfterStatusReply = true,
    .statusQueryError = drivererror::kUsbSpeedOrStatus,
    .identifiesBeforeBuffers = false,
    .bankBytes = 61,
    .bankAddressFactor = 2,
    .minCurvePoints = 10,
    .voltageTopTemperature = 40.4,
    .voltageStepTemperature = 0.6,
    .singleHeadEfMin = 0.5,
    .singleHeadEfMax = 1.5,
    .readsTemperaturesAfterBankFailure = true,
    .relativeHeadGeometry = false,
    .checksHeadOrder = true,
    .modeLongNames = {"Test   Mode", "200 2   PASS", "200 4-2 PASS", "200 3   PASS", "200 6-3 PASS",
                      "200 4   PASS", "400 DPI"},
    .setupModeNames = {"Test Mode", "200  2    PASS", "200  4-2 PASS", "200  3    PASS", "200  6-3 PASS",
                       "200  4    PASS", "400  DPI"},
    .modeResolutionX = {180.0, 180.0, 180.0, 180.0, 180.0, 180.0, 360.0},
    .modeResolutionY = {196.48, 196.48, 196.48, 196.48, 196.48, 196.48, 392.95},
};

} // namespace corvale
