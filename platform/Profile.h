// Private profile (INI) files: the program's and the drivers' settings and the
// group files. Names compare without regard to ASCII case, the first match wins,
// every write reaches the disk atomically before the call returns. A bare file
// name ("R920A.INI") names that file in the profile directory.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvale::profile {

// $CORVALE_PROFILE_DIR, else $XDG_CONFIG_HOME/corvale, else ~/.config/corvale.
std::filesystem::path ProfileDirectory();
// A profile file of that name in the profile directory (the name keeps its
// case); the directory is created when it does not exist yet.
std::filesystem::path ProfilePath(const std::string& fileName);
// The file a profile call means: a bare file name names a file in the profile
// directory, as the private-profile functions take it; other paths stay.
std::filesystem::path LocateProfile(const std::filesystem::path& file);

// Each call reads the file afresh; CProfileSnapshot (ProfileSnapshot.h) reads
// it once for many lookups. A value holding a NUL byte gives the default.
std::string GetString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                      const std::string& defaultValue);
// C-style integer: sign, 0x, stops at the first non-digit, saturates at the
// signed 32-bit range; no digits give 0, an empty or missing value the default.
int GetInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
           int defaultValue);
// Locale-independent; an empty, missing or unparsable value gives the default.
double GetDouble(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 double defaultValue);

// False when the write failed, the key or value holds CR, LF or NUL, or a name
// would read back as something else (a key with '=' or starting with '[', ';'
// or '#', an empty key, a section with ']'). An existing file that cannot be
// read, or is read-only, is never replaced.
bool WriteString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 const std::string& value);
// Several keys of one section in one read and one write of the file; nothing
// is written when any key or value would be refused.
bool WriteStrings(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& values);
bool WriteInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
              int value);
// printf-style format for one double ("%.2lf"), applied in the C locale.
bool WriteDouble(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 double value, const char* format);
bool DeleteKey(const std::filesystem::path& file, const std::string& section, const std::string& key);
bool DeleteSection(const std::filesystem::path& file, const std::string& section);

std::vector<std::string> GetSections(const std::filesystem::path& file);
std::vector<std::string> GetKeys(const std::filesystem::path& file, const std::string& section);

// Locale-independent number text. FormatDouble takes exactly one double
// conversion (and "%%"); another format gives an empty text. ParseDouble reads
// the longest number at the start of the text, like atof in the C locale, and
// refuses infinities and NaNs.
std::string FormatDouble(double value, const char* format);
bool ParseDouble(const std::string& text, double& value);
int ParseInt(const std::string& text, int defaultValue);

} // namespace corvale::profile
