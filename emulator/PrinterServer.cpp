/*
 * Connects the emulated printer to real clients through two Unix sockets and a pseudo-terminal,
 * all served from a single loop. Listen has to succeed before Run, which polls the descriptors,
 * lets Serve answer one frame per ready client and has ServeTerminal carry raw bytes both ways.
 * The transports share one firmware object and so one reply queue; m_serialActive decides whether
 * the terminal may take replies from it. Terminal input sets that flag and USB traffic clears it.
 */
#include "emulator/PrinterServer.h"

#include "driver/FrameSocket.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <vector>

namespace corvale::emulator {

// The firmware is held by reference, here and in the two device servers, so it must outlive this
// object.
CPrinterServer::CPrinterServer(CPrinterFirmware& firmware, ServerPaths paths)
    : m_firmware(firmware), m_usb(firmware), m_velpa(firmware), m_paths(std::move(paths))
{
}

CPrinterServer::~CPrinterServer()
{
    CloseAll();
}

// Skips descriptors that are -1, so it also cleans up after a Listen that failed halfway. A socket
// path is removed only if its listener was opened here.
void CPrinterServer::CloseAll()
{
    const std::pair<Endpoint*, const std::string*> endpoints[] = {{&m_usbEnd, &m_paths.usbSocket},
                                                                  {&m_velpaEnd, &m_paths.velpaSocket}};
    for (const auto& [e, path] : endpoints) {
        if (e->client >= 0)
            ::close(e->client);
        if (e->listener >= 0) {
            ::close(e->listener);
            ::unlink(path->c_str());
        }
        e->client = e->listener = -1;
    }
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveHold = m_master = -1;
}

// Returns a listening descriptor that the caller must close, or -1 with the reason in error.
int CPrinterServer::Listen(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!FillSocketAddress(path, address)) {
        error = "socket path too long: " + path;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    ::unlink(path.c_str());
    // bind fails if the path already exists, which is why a socket file left by an earlier run is
    // removed first.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        // The message is built before close, which may overwrite errno.
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// An empty path leaves out that socket. On failure, what was opened so far stays in the members
// for CloseAll.
bool CPrinterServer::Listen(std::string& error)
{
    if (!m_paths.usbSocket.empty() && (m_usbEnd.listener = Listen(m_paths.usbSocket, error)) < 0)
        return false;
    if (!m_paths.velpaSocket.empty() && (m_velpaEnd.listener = Listen(m_paths.velpaSocket, error)) < 0)
        return false;
    if (!m_paths.serial)
        return true;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        error = "pseudo-terminal has no name";
        return false;
    }
    m_slavePath = name;
    // Holding the slave open keeps the master from hanging up between clients.
    // The line keeps a terminal's default settings: setting it up is the client's job.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveHold < 0) {
        error = m_slavePath + ": " + std::strerror(errno);
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

namespace {

// Whether the peer has hung up: nothing but the end of the stream waits.
bool ClientGone(int fd)
{
    uint8_t byte;
    // Peeking leaves a waiting byte in place for ReceiveFrame. A result of 0 means the peer has
    // closed; a quiet but open connection gives EAGAIN and counts as alive.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

void CPrinterServer::Accept(Endpoint& endpoint)
{
    int fd = ::accept4(endpoint.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (endpoint.client >= 0 && ClientGone(endpoint.client)) {
        // A client that reconnects at once may be seen before its old
        // connection's hang-up: that one is gone, the new one is served.
        ::close(endpoint.client);
        endpoint.client = -1;
    }
    if (endpoint.client >= 0) {
        // The device is not shared: a second client is turned away.
        ::close(fd);
        return;
    }
    endpoint.client = fd;
}

// Handles one request and its reply. If receiving, handling or sending fails, the connection is
// dropped, which makes room for the next client.
template <class Server> void CPrinterServer::Serve(Endpoint& endpoint, Server& server)
{
    std::vector<uint8_t> body;
    std::vector<uint8_t> reply;
    bool ok = ReceiveFrame(endpoint.client, body, 8) && server.HandleFrame(body, reply);
    if (ok) {
        std::vector<uint8_t> frame;
        // The reply's length goes ahead of its bytes, so an empty reply still sends a frame.
        PutU32(frame, static_cast<uint32_t>(reply.size()));
        frame.insert(frame.end(), reply.begin(), reply.end());
        ok = SendAll(endpoint.client, frame.data(), frame.size());
    }
    if (!ok) {
        ::close(endpoint.client);
        endpoint.client = -1;
    }
}

void CPrinterServer::ServeTerminal()
{
    uint8_t buffer[512];
    // The master is non-blocking, so the loop ends once no input is left instead of stalling the
    // other transports.
    for (;;) {
        ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_serialActive = true;
        m_firmware.ReceiveBytes(buffer, static_cast<size_t>(n));
    }
    // Sends its noise on every pass of Run, even before a client has written anything.
    if (m_firmware.Options().Has(Fault::ChatteringLine)) {
        std::memset(buffer, 0x55, 64);
        (void)!::write(m_master, buffer, 64);
    }
    // Until the terminal has sent something, replies stay in the shared queue rather than being
    // lost to a line nobody uses.
    if (!m_serialActive)
        return;
    std::vector<uint8_t> due = m_firmware.ReadReply(sizeof buffer);
    if (!due.empty())
        (void)!::write(m_master, due.data(), due.size());
}

void CPrinterServer::Run(const std::atomic<bool>& stop)
{
    while (!stop.load()) {
        // Rebuilt on every pass, because clients come and go while serving.
        std::vector<pollfd> fds;
        auto add = [&](int fd) {
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
        };
        add(m_usbEnd.listener);
        add(m_usbEnd.client);
        add(m_velpaEnd.listener);
        add(m_velpaEnd.client);
        add(m_master);
        int timeout = 20;
        const uint64_t next = m_firmware.NextReplyTime();
        // Replies fall due by the clock, which wakes no descriptor, so the wait shrinks to 1 ms
        // while any are queued. The 20 ms otherwise bounds how late stop is noticed.
        if (next != UINT64_MAX)
            timeout = 1;
        ::poll(fds.data(), fds.size(), timeout);
        auto ready = [&](int fd) {
            for (const pollfd& p : fds) {
                // A hang-up or error also counts as ready, so that Serve runs, fails to read and
                // closes the client.
                if (p.fd == fd && fd >= 0)
                    return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            }
            return false;
        };
        // Noted before anything is served, so the checks below refer to the descriptors that were
        // polled.
        const int usbClient = m_usbEnd.client;
        const int velpaClient = m_velpaEnd.client;
        // The client first: a hang-up it sent frees the device for a new one.
        if (ready(usbClient)) {
            // A USB request takes the replies away from the terminal until bytes arrive there
            // again.
            m_serialActive = false;
            Serve(m_usbEnd, m_usb);
        }
        if (ready(m_usbEnd.listener))
            Accept(m_usbEnd);
        if (ready(velpaClient))
            Serve(m_velpaEnd, m_velpa);
        if (ready(m_velpaEnd.listener))
            Accept(m_velpaEnd);
        // Called without asking ready, since replies may have fallen due with no new input.
        if (m_master >= 0)
            ServeTerminal();
    }
}

} // namespace corvale::emulator
