// What the emulated printer is and which failures it shows.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace corvale::emulator {

enum class PrinterModel { TwelveHead, FourHead };

enum class Fault {
    NoDevice,              // the USB device is absent
    SlowBus,               // the bus reports USB 1.1
    OpenControlFails,      // the opening control fails
    Silence,               // commands get no reply
    BadChecksum,           // replies do not add up to 0
    WrongCode,             // replies carry another command's code
    WrongIdentity,         // identify answers an unknown printer
    AnnounceZeros,         // announce answered 0, 0, 0, 0
    AnnounceOnes,          // announce answered 0xFF, 0xFF, 0xFF, 0xFF
    RingFails,             // preparing the ring fails
    WriteFails,            // a block write fails
    PartialWrite,          // a block write breaks off after part of the block
    HealthFails,           // the health control answers non-zero
    StatusFails,           // the health control itself fails
    EarlyEnd,              // the status reports the end of the job at once
    PluginStartRefused,    // the plug-in refuses to start
    PluginContinueRefused, // the plug-in refuses to continue
    ProgressAhead,         // progress runs ahead of the blocks handed over
    ReplyInPieces,         // replies arrive as 2 bytes, then 4
    LateReply,             // replies arrive after the exchange's limit
    NoSerial,              // the serial port does not open
    ShortSerialWrite,      // the serial line takes fewer bytes than written
    ChatteringLine,        // the serial line never stops sending noise
    CommandNotSent,        // the device refuses the control that sends a command
    TricklingReply,        // replies arrive a byte at a time, trickleGapMs apart
};

// Fault by its option name ("no-device", "bad-checksum", ...); false when unknown.
bool ParseFault(const std::string& name, Fault& fault);
const char* FaultName(Fault fault);

// The identify reply (bytes 1 to 4) of each printer the drivers accept.
std::array<uint8_t, 4> IdentityOf(PrinterModel model, int printerType);

struct EmulatorOptions {
    PrinterModel model = PrinterModel::TwelveHead;
    std::array<uint8_t, 4> identity = IdentityOf(PrinterModel::TwelveHead, 0);
    std::set<Fault> faults;
    int faultCommand = -1;       // reply faults hit only this command code; -1 every command
    uint32_t replyLatencyMs = 5; // from a command to its reply
    uint32_t pieceGapMs = 30;    // between the pieces of a reply
    uint32_t lateReplyMs = 1100; // delay of a late reply
    uint32_t trickleGapMs = 3000; // between the bytes of a trickling reply
    // Data the printer buffers before it has no room. It prints only released
    // passes, so it must hold a whole pass of a wide design and the block after it.
    uint64_t queueBytes = 32 * 524288;
    uint64_t bytesPerSecond = 10 * 524288; // how fast it prints buffered data
    // The records of a job are kept for rebuilding the printed planes; a
    // printer serving long jobs counts them only, or its memory would run out.
    bool keepStream = true;

    bool Has(Fault fault) const { return faults.count(fault) != 0; }
    static EmulatorOptions ForModel(PrinterModel model, int printerType = 0);
};

} // namespace corvale::emulator
