/*
 * Plays a printer in software: it takes command packets and data blocks, works out what the device
 * would have answered and printed by now, and logs departures from the protocol. A packet goes
 * from ReceivePacket through FollowGrammar, which moves the job state on, to Answer, which builds
 * the reply from that state, and to Queue, which applies the configured faults and stamps reply
 * bytes with the time they may be read. No thread prints: Drain turns the time since its last call
 * into printed bytes, so methods call it before relying on the byte counters. CloseJob checks the
 * end of a job once.
 */
#include "emulator/PrinterFirmware.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>

namespace corvale::emulator {

namespace {

constexpr uint8_t kIdentify = 0x87;
constexpr uint8_t kRecordSize = 0x20;
constexpr uint8_t kColumns = 0x5A;
constexpr uint8_t kZero = 0x40;
constexpr uint8_t kFeed = 0x18;
constexpr uint8_t kBidirectional = 0x0A;
constexpr uint8_t kAnnounce = 0x08;
constexpr uint8_t kRelease = 0x59;
constexpr uint8_t kStatus = 0x89;
constexpr uint8_t kEndJob = 0x09;
constexpr uint8_t kReadBank = 0xE0;
constexpr uint8_t kWriteBank = 0x60;
constexpr uint8_t kReadSensor = 0xE1;
constexpr int32_t kStatusEnded = 19;

uint64_t Now()
{
    return Clock().NowMilliseconds();
}

// Little-endian value of bytes 2 to 4. Byte 1 is left out because the feed command uses it as an
// index: bytes 0x10, 0x02, 0x00 give 528.
uint32_t Int24(const Packet& p)
{
    return uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16;
}

std::string Hex(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// Column record bytes of the first `passes` passes of a job.
uint64_t PassBytes(const EmulatedJob& job, int passes)
{
    // The job fields arrive as signed numbers, so negatives are clamped before the cast would turn
    // them into huge counts. Two passes of 100 records at 384 bytes make 76800.
    return uint64_t(std::max(passes, 0)) * uint64_t(std::max(job.recordsPerPass, 0)) *
           uint64_t(std::max(job.recordBytes, 0));
}

// Sets the last byte so that all six add up to 0 modulo 256. For 0x89 and four zeros the checksum
// is 0x77; a sum of 0 gives 0x100, which the cast cuts to 0.
void Seal(Packet& p)
{
    uint8_t sum = 0;
    for (int i = 0; i < 5; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    p[5] = static_cast<uint8_t>(0x100 - sum);
}

} // namespace

// Little-endian argument in bytes 1 to 4. It is put together unsigned, so that the top byte may
// reach the sign bit: four 0xFF bytes give -1.
int32_t PacketInt(const Packet& p)
{
    return static_cast<int32_t>(uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 |
                                uint32_t(p[4]) << 24);
}

// Counterpart of PacketInt: 384 is stored as 0x80, 0x01, 0, 0. The checksum goes in last, since it
// covers the other five bytes.
Packet MakePacket(uint8_t code, int32_t argument)
{
    auto v = static_cast<uint32_t>(argument);
    Packet p{code, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), 0};
    Seal(p);
    return p;
}

bool PacketValid(const Packet& p)
{
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    return sum == 0;
}

CPrinterFirmware::CPrinterFirmware(EmulatorOptions options) : m_options(std::move(options))
{
    // m_options is already set here, and the unit and bank sizes depend on its model.
    m_banks.assign(UnitCount(), std::vector<uint8_t>(BankBytes(), 0));
    for (int i = 0; i < UnitCount(); ++i)
        m_sensors.push_back(static_cast<uint8_t>(100 + i));
    m_job.recordBytes = m_options.model == PrinterModel::TwelveHead ? 384 : 128;
    m_lastDrain = Now();
}

int CPrinterFirmware::UnitCount() const
{
    return m_options.model == PrinterModel::TwelveHead ? 12 : 4;
}

int CPrinterFirmware::BankBytes() const
{
    return m_options.model == PrinterModel::TwelveHead ? 32 : 61;
}

// Distance between the addresses of neighbouring units: four heads answer at 0, 2, 4 and 6, twelve
// at 0 to 11.
int CPrinterFirmware::AddressStep() const
{
    return m_options.model == PrinterModel::TwelveHead ? 1 : 2;
}

void CPrinterFirmware::Violation(const std::string& text)
{
    m_violations.push_back(text);
}

// Rebuilds the packets from the event log, so those with a bad checksum are included.
std::vector<Packet> CPrinterFirmware::Commands() const
{
    std::vector<Packet> commands;
    for (const Event& e : m_events) {
        if (e.kind == Event::Command)
            commands.push_back({e.bytes[0], e.bytes[1], e.bytes[2], e.bytes[3], e.bytes[4], e.bytes[5]});
    }
    return commands;
}

void CPrinterFirmware::RecordControl(uint32_t code, const std::vector<uint8_t>& input)
{
    m_events.push_back({Event::Control, Now(), code, input});
}

void CPrinterFirmware::RecordPlugin(int operation)
{
    m_events.push_back({Event::Plugin, Now(), static_cast<uint32_t>(operation), {}});
}

// Packets are cut purely by count, and an incomplete one stays in m_partial for the next call: 4
// bytes followed by 8 yield two packets, the first on the second call.
void CPrinterFirmware::ReceiveBytes(const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        m_partial.push_back(data[i]);
        if (m_partial.size() == 6) {
            Packet p;
            std::copy(m_partial.begin(), m_partial.end(), p.begin());
            m_partial.clear();
            ReceivePacket(p);
        }
    }
}

void CPrinterFirmware::ReceivePacket(const Packet& packet)
{
    // Logged before the checksum test, so that damaged packets appear among the events too.
    m_events.push_back(
        {Event::Command, Now(), packet[0], std::vector<uint8_t>(packet.begin(), packet.end())});
    if (!PacketValid(packet)) {
        // A real printer ignores a damaged command; the sender times out.
        Violation("command " + Hex(packet[0]) + " with a bad checksum");
        return;
    }
    // The grammar comes first because Answer reads the job and stage it leaves behind. In turn, a
    // status answer sets m_bEndReported, which the grammar looks at on the next packet.
    FollowGrammar(packet);
    Queue(Answer(packet));
}

// Moves the job through its stages: record size (twelve heads only), 'Z', '@', sub-pass count,
// feeds, bidirectional, announce, running. A departure is logged but not refused: the command
// still takes effect in most cases and is still answered.
void CPrinterFirmware::FollowGrammar(const Packet& p)
{
    const uint8_t code = p[0];
    const int32_t value = PacketInt(p);
    const bool twelve = m_options.model == PrinterModel::TwelveHead;
    auto expect = [&](Stage stage, const char* what) {
        if (m_stage != stage)
            Violation(std::string(what) + " out of order");
    };
    // Settles and files the current job, then resets the state that belongs to it. Drain and
    // CloseJob must run before the reset, while the old counters and buffer are still there to be
    // checked.
    auto startJob = [&]() {
        Drain();
        CloseJob();
        // Released data still waiting is thrown away with the buffer.
        const uint64_t left = std::min(m_job.receivedBytes, PassBytes(m_job, m_job.passes));
        // Covers only fully released jobs; CloseJob reports missing releases. With 76800 bytes
        // received and 70000 printed, 6800 are reported.
        if (m_job.released >= m_job.passes && m_job.printedBytes < left)
            Violation("next job started with " + std::to_string(left - m_job.printedBytes) +
                      " bytes of the last one never printed");
        // A job that saw no 'Z', announcement or record data is dropped instead of being listed as
        // finished.
        if (m_job.recordsPerPass != 0 || m_job.announced || m_job.receivedBytes != 0)
            m_finished.push_back(std::move(m_job));
        m_job = EmulatedJob{};
        m_job.recordBytes = twelve ? 384 : 128;
        m_bEndReported = false;
        m_buffer.clear();
        m_bufferedBytes = 0;
        // Starting from 0 makes PrintedBlocks count within the current job.
        m_printedBytes = 0;
    };

    // A job that the printer has printed, or whose end it has reported, is
    // over even without an end command: the next job starts afresh.
    if (m_stage == Stage::Running && (m_bEndReported || JobEnded()))
        m_stage = Stage::Idle;

    switch (code) {
    case kIdentify:
        if (m_stage == Stage::Running)
            Violation("identify during a job");
        break;
    case kRecordSize:
        if (!twelve)
            Violation("record size sent to a four-head printer");
        expect(Stage::Idle, "record size");
        startJob();
        m_job.recordBytes = value;
        if (value != 384)
            Violation("record size " + std::to_string(value));
        m_stage = Stage::Columns;
        break;
    case kColumns:
        // The record size comes first only over the USB device: over the
        // serial line a twelve-head job starts with 'Z', at 384-byte records.
        if (!twelve || m_stage != Stage::Columns) {
            // After a record size, 'Z' continues the job that command began. Otherwise a four-head
            // 'Z' starts a job at any stage, while a twelve-head one does so only from idle;
            // elsewhere it is logged and changes the job in progress.
            const bool idle = m_stage == Stage::Idle;
            expect(Stage::Idle, "'Z'");
            if (!twelve || idle)
                startJob();
        }
        m_job.recordsPerPass = value;
        if (value <= 0)
            Violation("'Z' with " + std::to_string(value) + " records");
        m_stage = Stage::Zero;
        break;
    case kZero:
        expect(Stage::Zero, "'@'");
        if (value != 0)
            Violation("'@' with a non-zero argument");
        m_stage = Stage::FeedCount;
        break;
    case kFeed:
        // One code does two things. With byte 1 at 0 it gives the number of sub-passes, then it
        // comes once per sub-pass with byte 1 at 4, 8, 12 and so on. A count of 2 is thus followed
        // by indexes 4 and 8, and a count of 0 skips straight to the bidirectional stage.
        if (m_stage == Stage::FeedCount && p[1] == 0) {
            m_feedCount = static_cast<int>(Int24(p));
            m_job.feeds.clear();
            m_stage = m_feedCount > 0 ? Stage::Feeds : Stage::Bidirectional;
            if (m_feedCount == 0 || m_feedCount > 24)
                Violation("sub-pass count " + std::to_string(m_feedCount));
        } else if (m_stage == Stage::Feeds) {
            int k = static_cast<int>(m_job.feeds.size());
            if (p[1] != 4 * (k + 1))
                Violation("sub-pass feed " + std::to_string(k) + " with index byte " + std::to_string(p[1]));
            m_job.feeds.push_back(Int24(p));
            // Feeds are counted as they arrive, even with a wrong index byte, so one bad index
            // does not hold up the rest of the job.
            if (static_cast<int>(m_job.feeds.size()) == m_feedCount)
                m_stage = Stage::Bidirectional;
        } else
            Violation("sub-pass feed out of order");
        break;
    case kBidirectional:
        expect(Stage::Bidirectional, "bidirectional");
        if (value != 0 && value != 1)
            Violation("bidirectional " + std::to_string(value));
        m_job.bidirectional = value != 0;
        m_stage = Stage::Announce;
        break;
    case kAnnounce:
        expect(Stage::Announce, "announce");
        m_job.passes = value;
        // Under either announce fault the job is not marked as announced, so JobEnded does not
        // report it as printed, although its passes are set and it runs.
        if (!m_options.Has(Fault::AnnounceZeros) && !m_options.Has(Fault::AnnounceOnes))
            m_job.announced = true;
        m_stage = Stage::Running;
        break;
    // The argument is a running total, not an increment: 3 lets the first three passes print,
    // whatever was released before.
    case kRelease: {
        expect(Stage::Running, "'Y'");
        if (value < m_job.released)
            Violation("'Y' " + std::to_string(value) + " below the previous " +
                      std::to_string(m_job.released));
        if (value > m_job.passes)
            Violation("'Y' " + std::to_string(value) + " above the announced " +
                      std::to_string(m_job.passes));
        if (PassBytes(m_job, value) > m_job.receivedBytes)
            Violation("'Y' " + std::to_string(value) + " ahead of the data received");
        // The printer stands still while it holds data: printing resumes from the release.
        Drain();
        // Changed only after Drain has spent the elapsed time under the old limit; otherwise time
        // spent waiting would count as printing time for the newly released passes.
        m_job.released = value;
        break;
    }
    case kStatus:
        break;
    case kEndJob:
        // The finished job stays in m_job, and its buffer keeps draining, until the next one
        // starts.
        m_job.endCommand = true;
        CloseJob();
        m_stage = Stage::Idle;
        break;
    case kReadBank:
    case kWriteBank:
    case kReadSensor:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
        if (m_stage == Stage::Running)
            Violation("head exchange " + Hex(code) + " during a job");
        break;
    default:
        Violation("unknown command " + Hex(code));
        break;
    }
}

// The reply starts as a copy of the command, so a command without a case of its own, or one with a
// bad address, is simply echoed.
Packet CPrinterFirmware::Answer(const Packet& p)
{
    Packet reply = p;
    const uint8_t code = p[0];
    const int step = AddressStep();
    // Turns an address into a unit number, or -1 if no unit answers there. With four heads, 6 is
    // unit 3, while 3 falls between units and 8 lies past the last.
    auto unitOf = [&](uint8_t address) {
        int unit = address / step;
        return (address % step == 0 && unit < UnitCount()) ? unit : -1;
    };

    switch (code) {
    case kIdentify:
        for (int i = 0; i < 4; ++i)
            reply[1 + i] = m_options.identity[i];
        if (m_options.Has(Fault::WrongIdentity)) {
            // A neighbouring model: near enough to catch a loose comparison.
            reply[2] ^= 0x01;
            reply[4] = 0x05 ^ m_options.identity[3];
        }
        break;
    case kAnnounce:
        if (m_options.Has(Fault::AnnounceZeros))
            reply = {code, 0, 0, 0, 0, 0};
        else if (m_options.Has(Fault::AnnounceOnes))
            reply = {code, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        break;
    case kStatus: {
        // With the early-end fault, the end is reported as soon as the job is announced or
        // running, whatever has been printed.
        const bool ended =
            m_options.Has(Fault::EarlyEnd) ? m_job.announced || m_stage == Stage::Running : JobEnded();
        reply = MakePacket(code, ended ? kStatusEnded : 0);
        // Stays set until the next job starts. It lets that job begin without an end command and
        // excuses this one in CloseJob if it was cut short.
        m_bEndReported = m_bEndReported || ended;
        break;
    }
    case kReadBank: {
        int bank = unitOf(p[1]);
        if (bank < 0 || p[2] >= BankBytes())
            Violation("bank byte " + std::to_string(p[1]) + "/" + std::to_string(p[2]) + " does not exist");
        else
            reply[3] = m_banks[bank][p[2]];
        break;
    }
    // Byte 1 is the bank's address, byte 2 the position in it and byte 3 the value; the echoed
    // reply therefore carries the value written.
    case kWriteBank: {
        int bank = unitOf(p[1]);
        if (bank < 0 || p[2] >= BankBytes())
            Violation("bank byte " + std::to_string(p[1]) + "/" + std::to_string(p[2]) + " does not exist");
        else
            m_banks[bank][p[2]] = p[3];
        break;
    }
    case kReadSensor: {
        int sensor = unitOf(p[1]);
        if (sensor < 0)
            Violation("sensor " + std::to_string(p[1]) + " does not exist");
        else
            reply[3] = m_sensors[sensor];
        break;
    }
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
        // The geometry is four groups of four bytes, picked by the low digit of the code: 0xD2
        // reads bytes 8 to 11, and 0x52 writes the same ones.
        std::copy_n(m_geometry.begin() + 4 * (code - 0xD0), 4, reply.begin() + 1);
        break;
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
        std::copy_n(p.begin() + 1, 4, m_geometry.begin() + 4 * (code - 0x50));
        break;
    default:
        break;
    }
    // Sealing last gives altered replies a valid checksum too: 0x08 and four 0xFF bytes add up to
    // 0x04 modulo 256 and get 0xFC.
    Seal(reply);
    return reply;
}

void CPrinterFirmware::Queue(const Packet& answer)
{
    // A negative faultCommand applies the faults in this method to every reply, any other value
    // only to replies with that code.
    const bool hit = m_options.faultCommand < 0 || m_options.faultCommand == answer[0];
    Packet reply = answer;
    if (hit && m_options.Has(Fault::Silence))
        return;
    if (hit && m_options.Has(Fault::WrongCode)) {
        reply[0] = static_cast<uint8_t>(reply[0] + 1);
        Seal(reply);
    }
    // Comes after the sealing above, which would otherwise repair the damage.
    if (hit && m_options.Has(Fault::BadChecksum))
        reply[5] = static_cast<uint8_t>(reply[5] + 1);
    uint64_t due = Now() + m_options.replyLatencyMs;
    if (hit && m_options.Has(Fault::LateReply))
        due = Now() + m_options.lateReplyMs;
    for (int i = 0; i < 6; ++i) {
        uint64_t at = due;
        // The first two bytes arrive on time and the other four after the gap.
        if (hit && m_options.Has(Fault::ReplyInPieces) && i >= 2)
            at += m_options.pieceGapMs;
        if (hit && m_options.Has(Fault::TricklingReply))
            at += uint64_t(m_options.trickleGapMs) * uint64_t(i);
        // A byte is never due before the one queued ahead of it, as the readers stop at the first
        // byte not yet due. If a late reply is due at 5000, a prompt one that would be due at 1200
        // also waits until 5000.
        m_replies.push_back({std::max(at, m_replies.empty() ? 0 : m_replies.back().due), reply[i]});
    }
}

std::vector<uint8_t> CPrinterFirmware::ReadReply(size_t count)
{
    std::vector<uint8_t> bytes;
    const uint64_t now = Now();
    while (bytes.size() < count && !m_replies.empty() && m_replies.front().due <= now) {
        bytes.push_back(m_replies.front().byte);
        m_replies.pop_front();
    }
    return bytes;
}

size_t CPrinterFirmware::ReplyBytesWaiting()
{
    const uint64_t now = Now();
    size_t n = 0;
    while (n < m_replies.size() && m_replies[n].due <= now)
        ++n;
    return n;
}

uint64_t CPrinterFirmware::NextReplyTime() const
{
    return m_replies.empty() ? UINT64_MAX : m_replies.front().due;
}

// Upper bound for m_job.printedBytes, counted from the start of the job: at 100 records of 384
// bytes and two passes released, 76800.
uint64_t CPrinterFirmware::PrintableLimit() const
{
    // Without a job there is nothing to hold data for; once every pass is
    // released, what follows the last one is blank run-out and is consumed.
    if (m_job.recordsPerPass <= 0 || (m_job.passes > 0 && m_job.released >= m_job.passes))
        return UINT64_MAX;
    return PassBytes(m_job, m_job.released);
}

void CPrinterFirmware::Drain()
{
    const uint64_t now = Now();
    if (now <= m_lastDrain)
        return;
    // 20 ms at 50000 bytes per second allow 1000 bytes.
    uint64_t budget = (now - m_lastDrain) * m_options.bytesPerSecond / 1000;
    // Moved on even if nothing can print, so that waiting time is not saved up for a later burst.
    m_lastDrain = now;
    const uint64_t limit = PrintableLimit();
    while (budget > 0 && !m_buffer.empty()) {
        Buffered& block = m_buffer.front();
        uint64_t n;
        if (block.recordBytes > 0) {
            // Records of passes not yet released wait in the buffer.
            const uint64_t allowed = limit > m_job.printedBytes ? limit - m_job.printedBytes : 0;
            n = std::min({budget, block.recordBytes, allowed});
            // Blocks print strictly in order, so one that is held back also holds back those
            // behind it.
            if (n == 0)
                break;
            block.recordBytes -= n;
            m_job.printedBytes += n;
        } else {
            // Padding takes time and buffer room like records, but is left out of
            // m_job.printedBytes, which is compared with whole passes.
            n = std::min(budget, block.paddingBytes);
            block.paddingBytes -= n;
        }
        budget -= n;
        m_bufferedBytes -= n;
        m_printedBytes += n;
        if (block.recordBytes == 0 && block.paddingBytes == 0)
            m_buffer.pop_front();
    }
}

// Reached from the end command, from JobEnded and from the start of the next job. The closed flag
// keeps the same job from being reported twice; a job without passes has nothing to check.
void CPrinterFirmware::CloseJob()
{
    if (m_job.closed || m_job.passes <= 0)
        return;
    m_job.closed = true;
    Drain();
    // A printer that called the job over early cut it short itself.
    if (m_bEndReported && !m_job.printed)
        return;
    if (m_job.released < m_job.passes)
        Violation("job ended with " + std::to_string(m_job.released) + " of its " +
                  std::to_string(m_job.passes) + " passes released");
    const uint64_t received = std::min(m_job.receivedBytes, PassBytes(m_job, m_job.passes));
    // Released data still in the buffer is not held against the job here. With three passes of
    // 38400 bytes received and two released, 38400 bytes are reported.
    const uint64_t printable = std::max(m_job.printedBytes, PassBytes(m_job, m_job.released));
    if (received > printable)
        Violation("job ended with " + std::to_string(received - printable) +
                  " bytes of unreleased passes never printed");
}

bool CPrinterFirmware::AcceptBlock(const uint8_t* data, size_t length)
{
    Drain();
    // An empty buffer takes a block of any size; one larger than queueBytes would otherwise be
    // refused for ever. Drain has just freed the room that printing made.
    const bool room = m_bufferedBytes == 0 || m_bufferedBytes + length <= m_options.queueBytes;
    m_events.push_back({Event::Block, Now(), room ? 0u : 234u, {}, length});
    if (!room)
        return false;
    // A block holds whole records; the rest of it (the plug-in's padding) is not printed.
    size_t bytes = 0;
    if (m_job.recordBytes > 0) {
        // At 384 bytes per record, a block of 1000 holds two records, 768 bytes, and 232 bytes of
        // padding. Without a positive record size the whole block counts as padding.
        const size_t records = length / static_cast<size_t>(m_job.recordBytes);
        bytes = records * static_cast<size_t>(m_job.recordBytes);
        m_job.receivedBytes += bytes;
        if (m_options.keepStream)
            m_job.stream.insert(m_job.stream.end(), data, data + bytes);
    }
    if (std::any_of(data + bytes, data + length, [](uint8_t b) { return b != 0; }))
        Violation("block padding not zero");
    if (length > 0) {
        m_buffer.push_back({bytes, length - bytes});
        m_bufferedBytes += length;
    }
    return true;
}

uint64_t CPrinterFirmware::PendingBytes()
{
    Drain();
    return m_bufferedBytes;
}

// Divides all consumed bytes, padding included, because blocks are counted at their full size:
// 5000 bytes at 2048 per block give 2.
int CPrinterFirmware::PrintedBlocks(size_t blockBytes)
{
    Drain();
    return blockBytes == 0 ? 0 : static_cast<int>(m_printedBytes / blockBytes);
}

// More than a query: it advances printing, and on finding the job complete it marks it as printed
// and closes it. That takes an announced job with all passes released and received, and an empty
// buffer.
bool CPrinterFirmware::JobEnded()
{
    Drain();
    if (m_job.printed || !m_job.announced || m_job.released < m_job.passes)
        return m_job.printed;
    // Once printed the job stays printed, whatever padding still arrives.
    m_job.printed = m_job.receivedBytes >= PassBytes(m_job, m_job.passes) && m_bufferedBytes == 0;
    if (m_job.printed)
        CloseJob();
    return m_job.printed;
}

} // namespace corvale::emulator
