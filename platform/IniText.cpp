/*
 * Holds a file as a list of lines, each with its own line ending, and parses a line afresh with
 * Classify whenever a lookup or edit needs it. No parsed result is kept, so an edit only has to
 * change the list, and Text joins it back together. Lookups take two steps: FindSection gives a
 * range of line indexes, then FindKey searches inside it. Inserting or erasing lines makes such a
 * range stale, so it must be corrected or looked up again.
 */
#include "platform/IniText.h"

#include <unordered_set>

namespace corvale::profile {

namespace {

enum class Kind { Other, Section, Key };

// Both views point into the line given to Classify, so they last only as long as that text stays
// unchanged.
struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // raw text after '=' (keys only)
};

Parsed Classify(std::string_view line)
{
    Parsed p;
    std::string_view t = TrimBlanks(line);
    // Comments, blank lines and lines without '=' stay Other: lookups pass over them, and Text
    // still writes them out.
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return p;
    if (t.front() == '[') {
        t.remove_prefix(1);
        size_t close = t.find(']');
        p.kind = Kind::Section;
        // Without a ']' the position is npos and substr takes the rest, so "[Port" names the
        // section "Port". Text after the ']' is ignored.
        p.name = TrimBlanks(t.substr(0, close));
        return p;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = Kind::Key;
    p.name = TrimBlanks(t.substr(0, eq));
    // Only the first '=' splits: "a=b=c" has the value "b=c". A ';' behind the value belongs to
    // the value.
    p.value = t.substr(eq + 1);
    return p;
}

std::string Unquote(std::string_view raw)
{
    std::string_view v = TrimBlanks(raw);
    // The length check keeps a single quote character from serving as both ends. Blanks inside the
    // quotes survive, as trimming comes first.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

char LowerAscii(char c)
{
    // Works without the locale, and bytes above 127 stay as they are, so UTF-8 names match only
    // byte for byte outside ASCII.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Folds like EqualNoCase, so the sets in Entries treat the same names as equal as FindSection and
// FindKey do.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    size_t b = text.find_first_not_of(" \t");
    // Text of blanks alone must leave here, since substr would throw on a start of npos.
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// "a\r\nb" becomes the line "a" with "\r\n" and the line "b" with no ending. A final line break
// adds no empty line, and empty content gives no lines.
CIniText::CIniText(std::string_view content)
{
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    // The mark is taken off so that a header on the first line begins with '['. Text puts it back.
    if (content.substr(0, bom.size()) == bom) {
        m_bom = bom;
        content.remove_prefix(bom.size());
    }
    bool eolKnown = false;
    while (!content.empty()) {
        const size_t nl = content.find('\n');
        std::string_view text = content.substr(0, nl);
        std::string_view eol;
        if (nl == std::string_view::npos) {
            content = {};
        } else {
            eol = "\n";
            // TrimBlanks leaves '\r' alone, so it has to be split off here or it would end up in
            // values.
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                eol = "\r\n";
            }
            content.remove_prefix(nl + 1);
            // The first line ending found is used for every line that Set adds. A text without one
            // keeps the default "\n".
            if (!eolKnown) {
                m_eol = eol;
                eolKnown = true;
            }
        }
        m_lines.push_back(Line{std::string(text), std::string(eol)});
    }
}

std::optional<CIniText::Range> CIniText::FindSection(std::string_view section) const
{
    section = TrimBlanks(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Parsed p = Classify(m_lines[i].text);
        if (p.kind != Kind::Section || !EqualNoCase(p.name, section))
            continue;
        size_t end = i + 1;
        // The section runs to the next header of whatever name, or to the end of the list. Keys
        // above the first header fall in no range and are not found.
        while (end < m_lines.size() && Classify(m_lines[end].text).kind != Kind::Section)
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

// The result is an index into m_lines, not an offset within the range.
std::optional<size_t> CIniText::FindKey(const Range& range, std::string_view key) const
{
    key = TrimBlanks(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        Parsed p = Classify(m_lines[i].text);
        if (p.kind == Kind::Key && EqualNoCase(p.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> CIniText::Find(std::string_view section, std::string_view key) const
{
    auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    auto line = FindKey(*range, key);
    if (!line)
        return std::nullopt;
    // A key with nothing after '=' gives an empty string, which is different from nullopt for a
    // missing key.
    return Unquote(Classify(m_lines[*line].text).value);
}

std::vector<CIniText::Entry> CIniText::Entries() const
{
    std::vector<Entry> entries;
    std::unordered_set<std::string> sectionsSeen;
    std::unordered_set<std::string> keysSeen;
    bool counting = false;
    std::string_view section;
    for (const Line& line : m_lines) {
        const Parsed p = Classify(line.text);
        if (p.kind == Kind::Section) {
            // A repeated section name fails to insert, which switches its keys off until the next
            // header. With [A] x=1, [B] y=2, [a] x=3 the result is A/x=1 and B/y=2.
            counting = sectionsSeen.insert(LowerAscii(p.name)).second;
            if (counting) {
                section = p.name;
                // Key names are unique per section only, so the same key may appear again under
                // another section.
                keysSeen.clear();
            }
        } else if (p.kind == Kind::Key && counting && keysSeen.insert(LowerAscii(p.name)).second) {
            entries.push_back(Entry{std::string(section), std::string(p.name), Unquote(p.value)});
        }
    }
    return entries;
}

// Takes names and value as they come; callers must refuse line breaks and misleading names first,
// as the write functions in Profile.cpp do.
void CIniText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    key = TrimBlanks(key);
    auto range = FindSection(section);
    if (range) {
        if (auto line = FindKey(*range, key)) {
            // Keep the key as the file spells it.
            std::string name(Classify(m_lines[*line].text).name);
            // Only the text changes and the line keeps its ending. Indentation and blanks around
            // '=' go: "  Port = 1" set to 2 becomes "Port=2".
            m_lines[*line].text = name + "=" + std::string(value);
            return;
        }
        // Starts at the header, so a section without keys gets its first one right below it. With
        // keys at 1 and 2 and a blank line at 3, the new key lands at 3 and the blank line still
        // parts the sections.
        size_t after = range->header;
        for (size_t i = range->header + 1; i < range->end; ++i) {
            if (Classify(m_lines[i].text).kind == Kind::Key)
                after = i;
        }
        // A last line without an ending needs one now, or the new key would be joined to it.
        if (m_lines[after].eol.empty())
            m_lines[after].eol = m_eol;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                       Line{std::string(key) + "=" + std::string(value), m_eol});
        return;
    }
    if (!m_lines.empty()) {
        if (m_lines.back().eol.empty())
            m_lines.back().eol = m_eol;
        // One blank line parts the new section from the text above, unless a blank line is already
        // there.
        if (!TrimBlanks(m_lines.back().text).empty())
            m_lines.push_back(Line{"", m_eol});
    }
    m_lines.push_back(Line{"[" + std::string(TrimBlanks(section)) + "]", m_eol});
    m_lines.push_back(Line{std::string(key) + "=" + std::string(value), m_eol});
}

bool CIniText::DeleteKey(std::string_view section, std::string_view key)
{
    auto range = FindSection(section);
    if (!range)
        return false;
    bool changed = false;
    // Every line of that key goes, so that no later duplicate shows through.
    while (auto line = FindKey(*range, key)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
        // Erasing moves the following lines up by one. Without this step the search would run into
        // the next section and delete its key too.
        --range->end;
        changed = true;
    }
    return changed;
}

bool CIniText::DeleteSection(std::string_view section)
{
    bool changed = false;
    // Every section of that name goes, so that no later duplicate shows through.
    while (auto range = FindSection(section)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        changed = true;
    }
    return changed;
}

namespace {

// Names are listed once, in the case of their first appearance.
void AddNameOnce(std::vector<std::string>& names, std::string_view name)
{
    for (const std::string& n : names)
        if (EqualNoCase(n, name))
            return;
    names.emplace_back(name);
}

} // namespace

std::vector<std::string> CIniText::Sections() const
{
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        Parsed p = Classify(line.text);
        if (p.kind != Kind::Section)
            continue;
        AddNameOnce(names, p.name);
    }
    return names;
}

// Looks only at the first section of that name, as Find does. A missing section and one without
// keys both give an empty list.
std::vector<std::string> CIniText::Keys(std::string_view section) const
{
    std::vector<std::string> names;
    auto range = FindSection(section);
    if (!range)
        return names;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        Parsed p = Classify(m_lines[i].text);
        if (p.kind != Kind::Key)
            continue;
        AddNameOnce(names, p.name);
    }
    return names;
}

// Without an edit this returns exactly the content given to the constructor, which lets Edit in
// Profile.cpp detect that nothing changed.
std::string CIniText::Text() const
{
    std::string out = m_bom;
    for (const Line& line : m_lines) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

} // namespace corvale::profile
