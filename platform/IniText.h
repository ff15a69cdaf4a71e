// The text of one INI file, edited line by line so that everything the edit
// does not touch (comments, unknown keys, blank lines, line endings) stays
// byte for byte. Names compare without regard to ASCII case; the first
// section and the first key of a name are the ones that count.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::profile {

class CIniText {
public:
    explicit CIniText(std::string_view content);

    // The value after the first '=', trimmed, with one pair of matching
    // quotes removed; nullopt when the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Replaces the key's line in place, else appends the key to its section,
    // else appends the section.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Both answer whether the text changed.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    struct Entry {
        std::string section; // the names as written, trimmed
        std::string key;
        std::string value; // as Find answers it
    };
    // Every key that Find can answer, in file order: those of the first
    // section of each name, the first of each name within it.
    std::vector<Entry> Entries() const;

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string Text() const;

private:
    struct Line {
        std::string text; // without its line ending
        std::string eol;  // "\n", "\r\n" or empty on a last line without one
    };
    struct Range {
        size_t header; // index of the section's header line
        size_t end;    // one past its last line
    };

    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Range& range, std::string_view key) const;

    std::string m_bom;
    std::string m_eol = "\n";
    std::vector<Line> m_lines;
};

// Spaces and tabs off both ends, as the reader trims names and values.
std::string_view TrimBlanks(std::string_view text);
// ASCII letters in lower case, as names compare.
std::string LowerAscii(std::string_view text);

} // namespace corvale::profile
