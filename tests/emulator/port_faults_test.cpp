// Every failure the emulated printer can show, through the driver's ports,
// gives the code the driver must raise: one table, in virtual time.
#include "driver/PluginPort.h"
#include "driver/SerialChannel.h"
#include "driver/UsbPort.h"
#include "emulator_fixture.h"

#include <algorithm>
#include <vector>

namespace corvale::testing {
namespace {

// Also the result when QuerySpeed or WriteBlock answers false. It lies outside the other values in
// the table, which run from -2 to 16, so a refusal cannot pass for an error code or a status.
constexpr int kRefused = -100; // Open answered false

// RunScenario sends every value it does not name to RunUsb. A new serial or plug-in scenario
// therefore needs a case there as well as in its own runner.
enum class Scenario {
    UsbOpen,
    UsbSpeed,
    UsbIdentify,
    UsbIdentityAccepted,
    UsbSendAndWait,
    UsbAnnounce,
    UsbRing,
    UsbWrite,
    UsbStatus,
    UsbAnnouncedStatus,
    SerialIdentify,
    SerialSendAndWait,
    SerialAnnounce,
    PluginOpen,
    PluginThreeBlocks,
    PluginStatusAfterStart,
    PluginProgressLead,
    PluginAnnouncedStatus,
};

// One printer model, the faults put into it and one scenario. An empty fault set makes the row a
// healthy control for the faulty rows beside it.
struct Row {
    const char* name;
    PrinterModel model;
    std::vector<Fault> faults;
    Scenario scenario;
    // The raised code if there is one, otherwise what the scenario returned. An expected 0 thus
    // demands both: nothing raised and a result of 0. The number alone does not tell the two
    // apart: 2 is the returned speed in "fast bus" but the error in "ring preparation fails".
    int expected;
};

// Drops the answer of Transact, because the table looks at the raised code, which RaisedBy picks
// up around the whole scenario. The reply buffer must hold kPacketBytes.
void Command(CPrinterPort& port, uint8_t code, int32_t value, unsigned char* reply)
{
    unsigned char packet[kPacketBytes];
    SetPacket(packet, code, value);
    port.Transact(packet, reply, kPacketBytes);
}

// Compares against the ids of the active model, so the row's model must have been started first.
// One matching id is enough.
bool Accepted(const unsigned char* reply)
{
    const CModelProfile& model = ActiveModel();
    for (int i = 0; i < model.machineIdCount; ++i) {
        const CMachineId& id = model.machineIds[i];
        // The reply's first byte repeats the command code, so the id starts at the second. For a
        // four-head reply of 0x87, 0x48, 0x4A the comparison begins at 0x48.
        if (std::equal(id.bytes, id.bytes + id.length, reply + 1))
            return true;
    }
    return false;
}

// Opens a fresh port for each row and runs one exchange on it. What the return value means depends
// on the scenario: a speed, a yes or no, a status, or plain 0 where only a raised code is of
// interest.
int RunUsb(Scenario scenario)
{
    CUsbPort port;
    if (!port.Open())
        return kRefused;
    unsigned char reply[kPacketBytes];
    unsigned char packet[kPacketBytes];
    // WriteBlock gets a pointer and no length, so the buffer has to be a whole block of the active
    // model.
    std::vector<unsigned char> block(ActiveModel().usbBlockBytes, 0x11);
    int progress = 0;
    switch (scenario) {
    case Scenario::UsbSpeed: {
        int speed = 0;
        return port.QuerySpeed(&speed) ? speed : kRefused;
    }
    case Scenario::UsbIdentify:
        Command(port, 0x87, 0, reply);
        return 0;
    case Scenario::UsbIdentityAccepted:
        Command(port, 0x87, 0, reply);
        // A wrong identity still comes in a well-formed reply, so Transact raises nothing. Only
        // this comparison tells it from the right one.
        return Accepted(reply) ? 1 : 0;
    case Scenario::UsbSendAndWait:
        SetPacket(packet, 0x59, 1);
        port.SendAndWait(packet);
        return 0;
    case Scenario::UsbAnnounce:
        Command(port, 0x08, 7, reply);
        return 0;
    case Scenario::UsbRing:
        port.PrepareRing(10, 524288);
        return 0;
    case Scenario::UsbWrite:
        // No room in the printer is an answer of false, not an error. A write that fails raises 16
        // instead.
        return port.WriteBlock(block.data()) ? 0 : kRefused;
    case Scenario::UsbStatus:
        return port.QueryStatus(&progress);
    case Scenario::UsbAnnouncedStatus:
        Command(port, 0x08, 7, reply);
        // The same query as UsbStatus, but with an announce before it. The early-end row expects
        // -1 from this order.
        return port.QueryStatus(&progress);
    default:
        return kRefused;
    }
}

// Uses the command channel by itself, without a port around it. Its exchanges all return 0, so a
// row can differ from a healthy one only by the code raised.
int RunSerial(Scenario scenario)
{
    CSerialChannel channel;
    if (!channel.Open("COM1"))
        return kRefused;
    unsigned char reply[kPacketBytes];
    unsigned char packet[kPacketBytes];
    switch (scenario) {
    case Scenario::SerialIdentify:
        SetPacket(packet, 0x87, 0);
        channel.Transact(packet, reply, kPacketBytes);
        return 0;
    case Scenario::SerialSendAndWait:
        SetPacket(packet, 0x89, 0);
        channel.SendAndWait(packet);
        return 0;
    case Scenario::SerialAnnounce:
        SetPacket(packet, 0x08, 7);
        channel.Transact(packet, reply, kPacketBytes);
        return 0;
    default:
        return kRefused;
    }
}

// Keeps the order the plug-in needs: open, prepare the ring, then write blocks. Each later
// scenario starts from a ring of 10 places with three blocks written.
int RunPlugin(Scenario scenario)
{
    CPluginPort port;
    if (!port.Open())
        return kRefused;
    // Leaves before the ring exists. A serial line that does not open is raised as 3 by Open
    // itself, not answered with false.
    if (scenario == Scenario::PluginOpen)
        return 0;
    port.PrepareRing(10, 524288);
    std::vector<unsigned char> block(ActiveModel().pluginBlockBytes, 0x22);
    // The plug-in is first called at the third block, so a refusal to start is raised as 7 inside
    // this loop. Two blocks would never reach it.
    for (int i = 0; i < 3; ++i)
        port.WriteBlock(block.data());
    int progress = 0;
    switch (scenario) {
    case Scenario::PluginThreeBlocks:
        return 0;
    case Scenario::PluginStatusAfterStart:
        // Every status query on a started plug-in also tells it to continue, which is where a
        // refusal to continue comes up as 8.
        return port.QueryStatus(&progress);
    case Scenario::PluginProgressLead:
        port.QueryStatus(&progress);
        // The count is read after the query, so both numbers belong to the same moment. With a
        // count of 3, progress up to 5 passes and 6 is running ahead.
        return progress > port.GetBlockCount() + 2 ? 1 : 0;
    case Scenario::PluginAnnouncedStatus: {
        unsigned char reply[kPacketBytes];
        Command(port, 0x08, 7, reply);
        return port.QueryStatus(&progress);
    }
    default:
        return kRefused;
    }
}

int RunScenario(Scenario scenario)
{
    switch (scenario) {
    case Scenario::SerialIdentify:
    case Scenario::SerialSendAndWait:
    case Scenario::SerialAnnounce:
        return RunSerial(scenario);
    case Scenario::PluginOpen:
    case Scenario::PluginThreeBlocks:
    case Scenario::PluginStatusAfterStart:
    case Scenario::PluginProgressLead:
    case Scenario::PluginAnnouncedStatus:
        return RunPlugin(scenario);
    default:
        return RunUsb(scenario);
    }
}

constexpr PrinterModel T = PrinterModel::TwelveHead;
constexpr PrinterModel F = PrinterModel::FourHead;

// Several faults share a code: bad checksum, wrong code, a short serial write and an unsent
// command all give 6, while silence gives 5. An announce answered with all 0xFF is an error (12)
// on the twelve-head serial line, but not on four-head serial or twelve-head USB.
const Row kRows[] = {
    {"healthy identify", T, {}, Scenario::UsbIdentify, 0},
    {"healthy serial identify", F, {}, Scenario::SerialIdentify, 0},
    {"no device", T, {Fault::NoDevice}, Scenario::UsbOpen, kRefused},
    {"opening control fails", T, {Fault::OpenControlFails}, Scenario::UsbOpen, kRefused},
    {"fast bus", T, {}, Scenario::UsbSpeed, 2},
    {"USB 1.1 bus", T, {Fault::SlowBus}, Scenario::UsbSpeed, 1},
    {"identity twelve-head", T, {}, Scenario::UsbIdentityAccepted, 1},
    {"identity four-head", F, {}, Scenario::UsbIdentityAccepted, 1},
    {"wrong identity twelve-head", T, {Fault::WrongIdentity}, Scenario::UsbIdentityAccepted, 0},
    {"wrong identity four-head", F, {Fault::WrongIdentity}, Scenario::UsbIdentityAccepted, 0},
    {"silence, USB Transact", T, {Fault::Silence}, Scenario::UsbIdentify, 5},
    {"silence, serial Transact", T, {Fault::Silence}, Scenario::SerialIdentify, 5},
    {"silence, USB SendAndWait", T, {Fault::Silence}, Scenario::UsbSendAndWait, 5},
    {"silence, serial SendAndWait", F, {Fault::Silence}, Scenario::SerialSendAndWait, 5},
    {"bad checksum, USB Transact", T, {Fault::BadChecksum}, Scenario::UsbIdentify, 6},
    {"bad checksum, serial Transact", F, {Fault::BadChecksum}, Scenario::SerialIdentify, 6},
    {"bad checksum, USB SendAndWait", F, {Fault::BadChecksum}, Scenario::UsbSendAndWait, 6},
    {"wrong code, USB Transact", F, {Fault::WrongCode}, Scenario::UsbIdentify, 6},
    {"wrong code, serial SendAndWait", T, {Fault::WrongCode}, Scenario::SerialSendAndWait, 6},
    {"announce all 0, USB", T, {Fault::AnnounceZeros}, Scenario::UsbAnnounce, 15},
    {"announce all 0, serial", F, {Fault::AnnounceZeros}, Scenario::SerialAnnounce, 15},
    {"announce all 0xFF, serial twelve-head", T, {Fault::AnnounceOnes}, Scenario::SerialAnnounce, 12},
    {"announce all 0xFF, serial four-head", F, {Fault::AnnounceOnes}, Scenario::SerialAnnounce, 0},
    {"announce all 0xFF, USB twelve-head", T, {Fault::AnnounceOnes}, Scenario::UsbAnnounce, 0},
    {"ring preparation fails", T, {Fault::RingFails}, Scenario::UsbRing, 2},
    {"healthy block write", T, {}, Scenario::UsbWrite, 0},
    {"block write fails", T, {Fault::WriteFails}, Scenario::UsbWrite, 16},
    {"block write breaks off", F, {Fault::PartialWrite}, Scenario::UsbWrite, 16},
    {"healthy status", T, {}, Scenario::UsbStatus, 0},
    {"health control non-zero", T, {Fault::HealthFails}, Scenario::UsbStatus, -2},
    {"health control fails", F, {Fault::StatusFails}, Scenario::UsbStatus, -2},
    {"end reported early, USB", T, {Fault::EarlyEnd}, Scenario::UsbAnnouncedStatus, -1},
    {"end reported early, plug-in", F, {Fault::EarlyEnd}, Scenario::PluginAnnouncedStatus, -1},
    {"healthy plug-in start", T, {}, Scenario::PluginThreeBlocks, 0},
    {"plug-in refuses to start", T, {Fault::PluginStartRefused}, Scenario::PluginThreeBlocks, 7},
    {"plug-in refuses to continue", F, {Fault::PluginContinueRefused}, Scenario::PluginStatusAfterStart, 8},
    {"healthy progress", T, {}, Scenario::PluginProgressLead, 0},
    {"progress runs ahead", T, {Fault::ProgressAhead}, Scenario::PluginProgressLead, 1},
    {"reply in pieces, USB", T, {Fault::ReplyInPieces}, Scenario::UsbIdentify, 0},
    {"reply in pieces, serial", F, {Fault::ReplyInPieces}, Scenario::SerialIdentify, 0},
    {"serial port does not open", T, {Fault::NoSerial}, Scenario::PluginOpen, 3},
    {"serial write short", T, {Fault::ShortSerialWrite}, Scenario::SerialIdentify, 6},
    {"command not sent, USB Transact", T, {Fault::CommandNotSent}, Scenario::UsbIdentify, 6},
    {"command not sent, USB SendAndWait", F, {Fault::CommandNotSent}, Scenario::UsbSendAndWait, 6},
};

class PortFaultTable : public EmulatorTest {};

TEST_F(PortFaultTable, EachInjectedFaultGivesItsCode)
{
    for (const Row& row : kRows) {
        // One test runs the whole table, so a failure needs the row's name to be found. EXPECT
        // below lets the remaining rows run after it.
        SCOPED_TRACE(row.name);
        CPrinterEmulator& printer = Start(row.model);
        // The faults go in before the scenario opens its port, since some of them strike during
        // Open.
        printer.Options().faults.insert(row.faults.begin(), row.faults.end());
        int result = 0;
        int raised = RaisedBy([&] { result = RunScenario(row.scenario); });
        // A raised code outranks the result. "Identity twelve-head" raises nothing, so its result
        // of 1 is compared; "bad checksum, USB Transact" compares the raised 6.
        EXPECT_EQ(raised != 0 ? raised : result, row.expected);
    }
}

} // namespace
} // namespace corvale::testing
