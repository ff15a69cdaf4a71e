/*
 * Reads a profile file whole, once, and answers section and key lookups from that copy. The
 * constructor parses the text only after a complete read. The typed getters all go through Find,
 * which finds nothing unless the state is ok, so they then give the caller's default. Find is
 * const yet updates the lookup count and the map, so threads that share one snapshot must take
 * turns.
 */
#include "platform/ProfileSnapshot.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Profile.h"

namespace corvale::profile {

namespace {

CProfileSnapshot::State ReadWhole(const std::filesystem::path& file, std::string& text)
{
    using State = CProfileSnapshot::State;
    text.clear();
    int fd;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? State::missing : State::failed;
    struct stat st {};
    // The type is checked on the open descriptor, not on the path, so the file checked is the file
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return State::failed;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return State::failed;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return State::ok;
}

} // namespace

CProfileSnapshot::CProfileSnapshot(const std::filesystem::path& file)
{
    m_state = ReadWhole(LocateProfile(file), m_text);
    if (m_state == State::ok)
        m_ini = CIniText(m_text);
}

std::optional<std::string> CProfileSnapshot::Find(const std::string& section, const std::string& key) const
{
    if (m_state != State::ok)
        return std::nullopt;
    std::optional<std::string> value;
    if (++m_nLookups == 1) {
        value = m_ini.Find(section, key);
    } else {
        if (m_nLookups == 2) {
            // emplace leaves an existing key alone, so of entries equal but for case the first one
            // stays.
            for (CIniText::Entry& e : m_ini.Entries())
                m_values.emplace(LowerAscii(e.section) + '\n' + LowerAscii(e.key), std::move(e.value));
        }
        // The newline between the parts keeps section "ab", key "c" apart from section "a", key
        // "bc".
        const auto found =
            m_values.find(LowerAscii(TrimBlanks(section)) + '\n' + LowerAscii(TrimBlanks(key)));
        if (found != m_values.end())
            value = found->second;
    }
    if (value && value->find('\0') != std::string::npos)
        return std::nullopt;
    return value;
}

std::string CProfileSnapshot::GetString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) const
{
    return Find(section, key).value_or(defaultValue);
}

int CProfileSnapshot::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    auto value = Find(section, key);
    return value ? ParseInt(*value, defaultValue) : defaultValue;
}

double CProfileSnapshot::GetDouble(const std::string& section, const std::string& key,
                                   double defaultValue) const
{
    auto value = Find(section, key);
    double parsed = defaultValue;
    // parsed is returned only on success, so a bad number gives the default whatever ParseDouble
    // left in it.
    if (value && ParseDouble(*value, parsed))
        return parsed;
    return defaultValue;
}

} // namespace corvale::profile
