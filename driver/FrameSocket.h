// Frame I/O over the device socket, shared by the driver's client and the
// emulator's server. Retries interrupted and short transfers; a peer that
// closes or sends an oversized frame ends the exchange.
#pragma once

#include "driver/DeviceLink.h"
#include "driver/UsbDeviceProtocol.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvale {

inline bool SendAll(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

using FrameDeadline = std::chrono::steady_clock::time_point;
constexpr FrameDeadline kNoDeadline = FrameDeadline::max();

// Reads exactly length bytes; with a deadline, fails once it has passed,
// however the bytes trickle in.
inline bool ReceiveAll(int fd, uint8_t* data, size_t length, FrameDeadline deadline = kNoDeadline)
{
    while (length > 0) {
        if (deadline != kNoDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
        }
        ssize_t n = ::recv(fd, data, length, deadline != kNoDeadline ? MSG_DONTWAIT : 0);
        if (n < 0 && (errno == EINTR || (deadline != kNoDeadline && errno == EAGAIN)))
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Reads one frame and gives its body; refuses a size outside [minimum, kUsbMaxFrameBytes].
inline bool ReceiveFrame(int fd, std::vector<uint8_t>& body, uint32_t minimum,
                         FrameDeadline deadline = kNoDeadline)
{
    uint8_t size[4];
    if (!ReceiveAll(fd, size, 4, deadline))
        return false;
    uint32_t n = GetU32(size);
    if (n < minimum || n > kUsbMaxFrameBytes)
        return false;
    body.resize(n);
    return ReceiveAll(fd, body.data(), n, deadline);
}

inline bool FillSocketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected stream socket, or -1.
inline int ConnectSocket(const std::string& path)
{
    sockaddr_un address;
    if (!FillSocketAddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The device socket as a frame link; owns the connection. Every request is
// answered at once by contract: a peer whose whole reply has not come within
// the limit of the request, silent or trickling, is a hung device, and the
// link fails from then on instead of blocking the caller or taking a late
// reply for the next request's.
class CSocketDeviceLink : public IUsbDeviceLink {
public:
    static constexpr int kReplyLimitMs = 10000;

    explicit CSocketDeviceLink(int fd, int replyLimitMs = kReplyLimitMs) : m_fd(fd), m_nReplyLimitMs(replyLimitMs)
    {
        const timeval limit{replyLimitMs / 1000, (replyLimitMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    ~CSocketDeviceLink() override { ::close(m_fd); }
    CSocketDeviceLink(const CSocketDeviceLink&) = delete;
    CSocketDeviceLink& operator=(const CSocketDeviceLink&) = delete;

    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) override
    {
        const FrameDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nReplyLimitMs);
        m_bBroken = m_bBroken || !SendAll(m_fd, request.data(), request.size()) ||
                    !ReceiveFrame(m_fd, replyBody, 4, deadline);
        return !m_bBroken;
    }

private:
    int m_fd;
    int m_nReplyLimitMs;
    bool m_bBroken = false;
};

} // namespace corvale
