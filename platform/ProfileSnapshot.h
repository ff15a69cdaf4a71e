// One read of a profile file, for a batch of lookups: a library that reads a
// hundred settings parses its INI file once, not once per setting. Answers
// as the single-key functions of Profile.h do on the file as it was read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/IniText.h"

namespace corvale::profile {

class CProfileSnapshot {
public:
    enum class State { ok, missing, failed };

    // A bare file name names that file in the profile directory. Only a
    // regular file is read; anything else (a FIFO, a device, a folder) reads
    // as failed, without blocking.
    explicit CProfileSnapshot(const std::filesystem::path& file);

    State GetState() const { return m_state; }
    // The file's bytes as read; empty unless the state is ok.
    const std::string& Text() const { return m_text; }
    const CIniText& Ini() const { return m_ini; }

    // A value that holds a NUL byte is a bad value and gives the default: a
    // NUL would cut the text short wherever it becomes a path.
    std::optional<std::string> Find(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    double GetDouble(const std::string& section, const std::string& key, double defaultValue) const;

private:
    State m_state = State::missing;
    std::string m_text;
    CIniText m_ini{std::string_view()};
    // Lower-case "section\nkey" to the value Find answers, built at the second
    // lookup: a single lookup searches the lines, a batch then costs the same
    // per key however large the file.
    mutable std::unordered_map<std::string, std::string> m_values;
    mutable int m_nLookups = 0;
};

} // namespace corvale::profile
