// The two printer libraries are one code base. Everything in which the
// twelve-head build and the four-head build differ is held here as data, so
// that code branches on a named field of the active profile, never on a copy.
// Both profiles live in every binary; a library selects its own at load, and
// tests switch between them within one process.
#pragma once

#include <cstdint>

namespace corvale {

// One accepted reply to the identification command 0x87: bytes 1 to `length`
// must match; `printerType` selects the feed base of the set-up commands.
struct CMachineId {
    uint8_t bytes[4];
    int length;
    int printerType;
};

struct CModelProfile {
    const char* libraryName; // module base name: "R920A", "QXR580"
    const char* iniFileName; // library name + ".INI"

    // Heads.
    int maxHeadsPerColour; // 3 or 1; the twelve-head build uses HeadCounts + 1 of them
    int headCount;         // 12 or 4: the head fields of the settings and the head banks
    bool hasHeadCounts;    // HeadCounts key and the Print Setup head choice
    // One head per colour with slanted nozzle rows: the head geometry of the
    // SysNozzle keys, the slant table, one pass table for every head count,
    // and the column phase chosen per nozzle row where the slant needs it.
    bool slantedHeads;

    // Column records and transfer blocks.
    int recordBytes;      // 128 per head block: 384 or 128
    int recordsPerBlock;  // 1365 or 4096
    int usbBlockBytes;    // block size of a job over the USB device
    int pluginBlockBytes; // block size of a job over the transfer plug-in
    int ringBlockBytes;   // nominal block size of the port's ring
    int minSlots;         // slot ring: max(minSlots, slotsPerBlockSpan * k + slotsExtra)
    int slotsPerBlockSpan;
    int slotsExtra;

    // Printer identification, job set-up and status.
    CMachineId machineIds[3];
    int machineIdCount;
    double feedBase[3];           // per printer type; the twelve-head build multiplies by heads per colour
    bool checksUsbSpeed;          // USB 1.1 or an unreadable speed refused with 19
    bool tellsRecordSize;         // SetRecordSize (command 0x20) before the job
    bool serialRefusesAnnounceFF; // serial reply to 0x08 with four bytes 0xFF raises 12
    bool waitsAfterStatusReply;   // 100 ms after the 0x89 status reply
    int statusQueryError;         // 18 or 19
    bool identifiesBeforeBuffers; // identification before the buffers are made, else just before set-up

    // Head parameter banks.
    int bankBytes;         // 32 or 61
    int bankAddressFactor; // bank or sensor address sent = factor * index
    int minCurvePoints;    // 2 or 10
    // Voltage byte j of a bank stands for the temperature top - step * j.
    double voltageTopTemperature;
    double voltageStepTemperature;
    // EF factors a download of the selected head alone accepts (all heads: 0.5 to 1.5).
    double singleHeadEfMin;
    double singleHeadEfMax;
    // A download of all heads still reads the temperatures after a bank failed.
    bool readsTemperaturesAfterBankFailure;

    // Important Setup: the head geometry goes to and from the printer as
    // signed bytes relative to nominal positions behind a guard value
    // (otherwise as 16-bit positions), and Ok wants the heads in order.
    bool relativeHeadGeometry;
    bool checksHeadOrder;

    // Print modes.
    const char* modeLongNames[7]; // QelGetModeSpec
    const char* setupModeNames[7]; // the Print Setup dialog's mode list
    double modeResolutionX[7];    // QelGetRes
    double modeResolutionY[7];
};

extern const CModelProfile kR920A;
extern const CModelProfile kQXR580;

// The profile of the build in use; the twelve-head profile until a library
// or a test selects another.
const CModelProfile& ActiveModel();
void SelectModel(const CModelProfile& model);

} // namespace corvale
