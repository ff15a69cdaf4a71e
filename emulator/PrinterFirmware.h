// The emulated printer: answers the 6-byte command protocol, keeps the head
// banks, sensors and head geometry, follows the job grammar, buffers and
// prints data blocks at a set rate, and records everything it receives.
// Time comes from the process clock, so it runs in virtual time in tests.
#pragma once

#include "emulator/EmulatorOptions.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace corvale::emulator {

using Packet = std::array<uint8_t, 6>;

// Everything that reached the printer, in arrival order.
struct Event {
    enum Kind { Command, Control, Block, Plugin } kind;
    uint64_t time;
    uint32_t code;              // command, control, plug-in operation; blocks: 0 taken, 234 no room
    std::vector<uint8_t> bytes; // the packet, the control's input; empty for blocks
    size_t size = 0;            // block bytes
};

// One announced (or announcing) job as the printer saw it.
struct EmulatedJob {
    int recordBytes = 0;         // 0x20, else the build's record size
    int recordsPerPass = 0;      // 'Z'
    std::vector<uint32_t> feeds; // 0x18, one per sub-pass
    bool bidirectional = false;
    int passes = 0;   // 0x08
    int released = 0; // the last 'Y'
    bool announced = false;
    bool printed = false;        // every announced pass released, received and printed
    bool endCommand = false;     // 0x09 arrived
    bool closed = false;         // its end has been checked
    std::vector<uint8_t> stream; // the column records received, in order (when kept)
    uint64_t receivedBytes = 0;  // bytes of column records received, kept or not
    uint64_t printedBytes = 0;   // bytes of column records printed, a prefix of those received
};

class CPrinterFirmware {
public:
    explicit CPrinterFirmware(EmulatorOptions options);

    const EmulatorOptions& Options() const { return m_options; }
    EmulatorOptions& Options() { return m_options; }

    // Command side: a packet in; its reply becomes readable later.
    void ReceivePacket(const Packet& packet);
    // Reply bytes that have arrived by now, at most count; removed from the queue.
    std::vector<uint8_t> ReadReply(size_t count);
    size_t ReplyBytesWaiting();
    // Serial side: bytes in any cut, gathered into packets.
    void ReceiveBytes(const uint8_t* data, size_t length);
    // The time at which the next reply byte arrives; UINT64_MAX when none is due.
    uint64_t NextReplyTime() const;

    // Data side: false when the buffer has no room now (nothing taken).
    bool AcceptBlock(const uint8_t* data, size_t length);
    uint64_t PendingBytes();
    // Blocks of that size the printer has printed so far: only released
    // passes print, so the count stops at the end of the last one released.
    int PrintedBlocks(size_t blockBytes);
    bool JobEnded();

    // Recorded per control call by the device servers.
    void RecordControl(uint32_t code, const std::vector<uint8_t>& input);
    void RecordPlugin(int operation);

    const std::vector<Event>& Events() const { return m_events; }
    std::vector<Packet> Commands() const;
    const EmulatedJob& Job() const { return m_job; }
    const std::vector<EmulatedJob>& FinishedJobs() const { return m_finished; }
    // Departures from the job grammar, one line each.
    const std::vector<std::string>& Violations() const { return m_violations; }

    std::vector<uint8_t>& Bank(int bank) { return m_banks.at(bank); }
    std::vector<uint8_t>& Sensors() { return m_sensors; }
    std::array<uint8_t, 16>& Geometry() { return m_geometry; }
    int RingBytes() const { return m_ringBytes; }
    void SetRingBytes(int bytes) { m_ringBytes = bytes; }

private:
    enum class Stage { Idle, Columns, Zero, FeedCount, Feeds, Bidirectional, Announce, Running };

    Packet Answer(const Packet& packet);
    void FollowGrammar(const Packet& packet);
    void Queue(const Packet& reply);
    void Drain();
    uint64_t PrintableLimit() const;
    void CloseJob();
    void Violation(const std::string& text);
    int BankBytes() const;
    int UnitCount() const;
    int AddressStep() const;

    EmulatorOptions m_options;
    std::vector<Event> m_events;
    std::vector<std::string> m_violations;
    struct Pending {
        uint64_t due;
        uint8_t byte;
    };
    std::deque<Pending> m_replies;
    std::vector<uint8_t> m_partial;
    std::vector<std::vector<uint8_t>> m_banks;
    std::vector<uint8_t> m_sensors;
    std::array<uint8_t, 16> m_geometry{};
    int m_ringBytes = 0;

    Stage m_stage = Stage::Idle;
    int m_feedCount = 0;
    bool m_bEndReported = false; // the status query answered the end of the job
    EmulatedJob m_job;
    std::vector<EmulatedJob> m_finished;
    // Blocks waiting in the buffer, oldest first: records still to print,
    // then the padding behind them.
    struct Buffered {
        uint64_t recordBytes;
        uint64_t paddingBytes;
    };
    std::deque<Buffered> m_buffer;
    uint64_t m_bufferedBytes = 0;
    uint64_t m_printedBytes = 0; // every byte consumed, padding included
    uint64_t m_lastDrain = 0;
};

int32_t PacketInt(const Packet& packet);
Packet MakePacket(uint8_t code, int32_t argument);
bool PacketValid(const Packet& packet);

} // namespace corvale::emulator
