/*
 * Carries fixed-size command packets over a raw, non-blocking terminal line. Open gets the line
 * from OpenLine, either through the active port links or by device path, and drains old input
 * before the first command. Transact and SendAndWait both go through SendCommand, which fills the
 * checksum, discards stale bytes and writes the packet; CReplyWaiter then collects the reply
 * through Read. Read hands over only what is already waiting, and gives 0 for a silent line as
 * well as for a closed or failing one.
 */
#include "driver/SerialChannel.h"
#include "driver/DriverErrors.h"

#include "driver/models/ModelProfile.h"
#include "platform/Clock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace corvale {

namespace {

constexpr uint32_t kDrainWaitMs = 20;
constexpr int kDrainChunk = 64;

// A terminal device in raw mode, 9600 baud 8N1, no flow control of any kind.
class CTerminalLine : public ISerialLine {
public:
    // Takes ownership of fd, which the destructor closes; copying is deleted so that it is not
    // closed twice.
    explicit CTerminalLine(int fd) : m_fd(fd) {}
    ~CTerminalLine() override { ::close(m_fd); }
    CTerminalLine(const CTerminalLine&) = delete;
    CTerminalLine& operator=(const CTerminalLine&) = delete;

    bool Configure()
    {
        termios tio;
        if (::tcgetattr(m_fd, &tio) != 0)
            return false;
        // Raw: no software flow control, no translation of CR, LF or any other byte.
        tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                         INPCK | IGNPAR);
        tio.c_oflag &= ~OPOST;
        tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        // CLOCAL ignores the modem status lines, so a cable without carrier detect still works;
        // CREAD enables the receiver.
        tio.c_cflag |= CS8 | CREAD | CLOCAL;
        // With both at 0 a read returns at once with whatever has arrived, even nothing; the
        // waiting is left to the callers.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0)
            return false;
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
            return false;
        int rts = TIOCM_RTS;
        ::ioctl(m_fd, TIOCMBIC, &rts); // a pseudo-terminal has no modem lines
        return true;
    }

    int Waiting() override
    {
        int n = 0;
        return ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : -1;
    }

    int Read(uint8_t* buffer, int count) override
    {
        ssize_t n;
        do
            n = ::read(m_fd, buffer, static_cast<size_t>(count));
        while (n < 0 && errno == EINTR);
        // Errors count as no data, including EAGAIN from the non-blocking descriptor.
        return n < 0 ? 0 : static_cast<int>(n);
    }

    int Write(const uint8_t* buffer, int count) override
    {
        // The line's write limit: 50 ms per byte plus 2000 ms.
        const int limitMs = 2000 + 50 * count;
        int written = 0;
        while (written < count) {
            ssize_t n = ::write(m_fd, buffer + written, static_cast<size_t>(count - written));
            if (n > 0) {
                written += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                break;
            // Reached when the line took nothing. Waits for room up to limitMs, which is 2300 ms
            // for a 6-byte packet; a timeout or poll error ends the loop with a short count, which
            // SendCommand turns into kCommData.
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, limitMs) <= 0)
                break;
        }
        return written;
    }

private:
    int m_fd;
};

std::unique_ptr<ISerialLine> OpenLine(const std::string& portName)
{
    // Links that supply openSerial replace the terminal altogether and receive the port name
    // unchecked.
    const PortLinks* links = ActivePortLinks();
    if (links && links->openSerial)
        return links->openSerial(portName);
    const std::string path = SerialDevicePath(portName);
    if (path.empty())
        return nullptr;
    // O_NOCTTY keeps the line from becoming the process's controlling terminal. O_NONBLOCK stops
    // the open from waiting for a carrier and makes a full output queue show up as EAGAIN, which
    // Write answers with poll.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Not shared: a second opener is refused.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return nullptr;
    }
    // From here the object owns fd, so a failed Configure closes it on return.
    auto line = std::make_unique<CTerminalLine>(fd);
    if (!line->Configure())
        return nullptr;
    return line;
}

} // namespace

std::string SerialDevicePath(const std::string& portName)
{
    const char* variable = nullptr;
    const char* fallback = nullptr;
    if (portName == "COM1") {
        variable = "QEL_COM1";
        fallback = "/dev/ttyS0";
    } else if (portName == "COM2") {
        variable = "QEL_COM2";
        fallback = "/dev/ttyS1";
    } else
        return {};
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset.
    return value && *value ? value : fallback;
}

int CSerialChannel::Open(const std::string& portName)
{
    Close();
    m_port = OpenLine(portName);
    if (!m_port)
        return 0;
    m_nReplyBytes = 0;
    // Drop what the line sent before us; a line that never stops is left after a while.
    unsigned char scrap[kDrainChunk];
    // Ends at the first 20 ms without input. At 9600 baud 8N1 about 19 bytes arrive in that time,
    // so a 64-byte read keeps up with the line; 50 rounds bound the whole drain to about one
    // second.
    for (int i = 0; i < kMaxDrainReads; ++i) {
        Clock().Sleep(kDrainWaitMs);
        if (Read(scrap, kDrainChunk) == 0)
            break;
    }
    return 1;
}

void CSerialChannel::Close()
{
    m_port.reset();
}

int CSerialChannel::Read(unsigned char* buffer, int count)
{
    if (!m_port || count <= 0)
        return 0;
    int waiting = m_port->Waiting();
    if (waiting <= 0)
        return 0;
    // Asking for no more than is waiting keeps the read from blocking, also on a line supplied by
    // the port links.
    return m_port->Read(buffer, waiting < count ? waiting : count);
}

int CSerialChannel::Write(const unsigned char* buffer, int count)
{
    if (!m_port || count <= 0)
        return 0;
    return m_port->Write(buffer, count);
}

void CSerialChannel::SendCommand(unsigned char* packet)
{
    FillChecksum(packet);
    CReplyWaiter::DiscardStale([this](unsigned char* into, int n) { return Read(into, n); });
    // A command that did not go out whole cannot be answered correctly.
    if (Write(packet, kPacketBytes) != kPacketBytes)
        throw drivererror::kCommData;
}

bool CSerialChannel::Transact(unsigned char* packet, unsigned char* reply, int length)
{
    (void)length; // always one packet
    SendCommand(packet);
    CReplyWaiter::Transact(
        packet, reply, [this](unsigned char* into, int n) { return Read(into, n); },
        ActiveModel().serialRefusesAnnounceFF);
    return true;
}

void CSerialChannel::SendAndWait(unsigned char* packet, uint32_t limitMs)
{
    SendCommand(packet);
    // The exchange works on the member copy. It is copied back only after the wait returns, so the
    // caller finds the reply in its own packet.
    std::memcpy(m_lastCommand, packet, kPacketBytes);
    m_nReplyBytes = 0;
    CReplyWaiter::SendAndWait(m_lastCommand, m_reply, m_nReplyBytes,
                              [this](unsigned char* into, int n) { return Read(into, n); }, limitMs);
    std::memcpy(packet, m_lastCommand, kPacketBytes);
}

} // namespace corvale
