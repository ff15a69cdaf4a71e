/*
 * Translates between faults and their option names and builds the starting options of an emulated
 * printer. Both name lookups scan one table, so the two directions agree. ForModel starts from the
 * default options and replaces the model and identity together.
 */
#include "emulator/EmulatorOptions.h"

#include <iterator>

namespace corvale::emulator {

namespace {

struct FaultNameEntry {
    Fault fault;
    const char* name;
};

// A fault added to the enum needs an entry here, or ParseFault rejects its name and FaultName
// returns an empty string.
constexpr FaultNameEntry kFaultNames[] = {
    {Fault::NoDevice, "no-device"},
    {Fault::SlowBus, "slow-bus"},
    {Fault::OpenControlFails, "open-control-fails"},
    {Fault::Silence, "silence"},
    {Fault::BadChecksum, "bad-checksum"},
    {Fault::WrongCode, "wrong-code"},
    {Fault::WrongIdentity, "wrong-identity"},
    {Fault::AnnounceZeros, "announce-zeros"},
    {Fault::AnnounceOnes, "announce-ones"},
    {Fault::RingFails, "ring-fails"},
    {Fault::WriteFails, "write-fails"},
    {Fault::PartialWrite, "partial-write"},
    {Fault::HealthFails, "health-fails"},
    {Fault::StatusFails, "status-fails"},
    {Fault::EarlyEnd, "early-end"},
    {Fault::PluginStartRefused, "plugin-start-refused"},
    {Fault::PluginContinueRefused, "plugin-continue-refused"},
    {Fault::ProgressAhead, "progress-ahead"},
    {Fault::ReplyInPieces, "reply-in-pieces"},
    {Fault::LateReply, "late-reply"},
    {Fault::NoSerial, "no-serial"},
    {Fault::ShortSerialWrite, "short-serial-write"},
    {Fault::ChatteringLine, "chattering-line"},
    {Fault::CommandNotSent, "command-not-sent"},
    {Fault::TricklingReply, "trickling-reply"},
};

} // namespace

// The match is exact, including case; on false, the caller's fault keeps its value.
bool ParseFault(const std::string& name, Fault& fault)
{
    for (const auto& entry : kFaultNames) {
        if (name == entry.name) {
            fault = entry.fault;
            return true;
        }
    }
    return false;
}

const char* FaultName(Fault fault)
{
    for (const auto& entry : kFaultNames) {
        if (entry.fault == fault)
            return entry.name;
    }
    return "";
}

// These bytes must match the machineIds of the driver profiles, or identification fails. The
// four-head printer ignores printerType; for the other, a type besides 1 and 2 answers as type 0.
std::array<uint8_t, 4> IdentityOf(PrinterModel model, int printerType)
{
    if (model == PrinterModel::FourHead)
        return {0x48, 0x4A, 0x00, 0x00};
    switch (printerType) {
    case 1:
        return {0x41, 0x45, 0x00, 0x04};
    case 2:
        return {0x41, 0x56, 0x00, 0x05};
    default:
        return {0x41, 0x45, 0x00, 0x03};
    }
}

EmulatorOptions EmulatorOptions::ForModel(PrinterModel model, int printerType)
{
    EmulatorOptions options;
    options.model = model;
    // The default identity is the twelve-head one, so changing the model alone would leave a
    // four-head printer answering 41 45 00 03.
    options.identity = IdentityOf(model, printerType);
    return options;
}

} // namespace corvale::emulator
