// The twelve-head printer family: up to three heads per colour.
#include "driver/DriverErrors.h"
#include "driver/models/ModelProfile.h"

namespace corvale {

// A USB block holds whole records only: 1365 records of 384 bytes make 524160 bytes, 128 short of
// the plug-in's 524288. The slot ring is max(10, 3 * k + 7), so k = 1 gives 10 slots and k = 2
// gives 13. The matched machine id picks the feed base: a reply of 41 45 00 04 is type 1 and takes
// 6201, while type 0 with three heads per colour gives 14800 / 3 * 3 = 14800. Voltage byte j
// stands for 40 - j degrees.
const CModelProfile kR920A = {
    .libraryName = "R920A",
    .iniFileName = "R920A.INI",
    .maxHeadsPerColour = 3,
    .headCount = 12,
    .hasHeadCounts = true,
    .slantedHeads = false,
    .recordBytes = 384,
    .recordsPerBlock = 1365,
    .usbBlockBytes = 524160,
    .pluginBlockBytes = 524288,
    .ringBlockBytes = 524288,
    .minSlots = 10,
    .slotsPerBlockSpan = 3,
    .slotsExtra = 7,
    .machineIds = {{{0x41, 0x45, 0x00, 0x03}, 4, 0},
                   {{0x41, 0x45, 0x00, 0x04}, 4, 1},
                   {{0x41, 0x56, 0x00, 0x05}, 4, 2}},
    .machineIdCount = 3,
    .feedBase = {14800.0 / 3.0, 6201.0, 4101.0},
    .checksUsbSpeed = true,
    .tellsRecordSize = true,
    .serialRefusesAnnounceFF = true,
    .waitsAfterStatusReply = false,
    .statusQueryError = drivererror::kStatusQueryFailed,
    .identifiesBeforeBuffers = true,
    .bankBytes = 32,
    .bankAddressFactor = 1,
    .minCurvePoints = 2,
    .voltageTopTemperature = 40.0,
    .voltageStepTemperature = 1.0,
    .singleHeadEfMin = 0.2,
    .singleHeadEfMax = 2.0,
    .readsTemperaturesAfterBankFailure = false,
    .relativeHeadGeometry = true,
    .checksHeadOrder = false,
    .modeLongNames = {"Test Mode", "200 2   PASS", "200 4-2 PASS", "200 3   PASS", "200 6-3 PASS",
                      "200 4   PASS", "400 DPI"},
    .setupModeNames = {"Test   Mode", "200  2    PASS", "200  4-2 PASS", "200  3    PASS", "200  6-3 PASS",
                       "200  4     PASS", "400  DPI"},
    .modeResolutionX = {180.0, 180.0, 180.0, 180.0, 180.0, 180.0, 360.0},
    .modeResolutionY = {185.24, 370.48, 370.48, 555.72, 555.72, 740.96, 370.48},
};

} // namespace corvale
