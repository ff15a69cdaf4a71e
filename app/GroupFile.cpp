/*
 * Translates between the INI text of a group and lists of layer files in memory. Reading keeps the
 * indexes of the sections that match the Layer naming and lie within the stated count, then
 * resolves each file value against the folder the group lies in. Writing starts from the text
 * already on disk, sets its own keys in it and saves the whole through an atomic replacement.
 * Sections count from 1 while the layer vector counts from 0, and both directions build section
 * names with the same helper.
 */
#include "app/GroupFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>

#include "app/LayerPath.h"
#include "app/NameCompare.h"
#include "platform/File.h"
#include "platform/IniText.h"
#include "platform/Profile.h"

namespace corvale {

namespace {

constexpr const char* kGeneral = "GENERAL";
constexpr const char* kLayerPrefix = "Layer";

std::string SectionName(int index)
{
    return kLayerPrefix + std::to_string(index);
}

// The index of a section named exactly Layer<n> (n written as %d would
// write it), else 0.
int LayerSectionIndex(std::string_view section)
{
    const std::string_view prefix = kLayerPrefix;
    if (section.size() <= prefix.size() || !EqualsNoCase(section.substr(0, prefix.size()), prefix)) {
        return 0;
    }
    const std::string_view digits = section.substr(prefix.size());
    // A leading zero is refused because SectionName does not write one: Layer07 would parse as 7
    // and then be looked up as Layer7, a different section.
    if (digits.front() == '0') {
        return 0;
    }
    int index = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character that is no digit without an error, so the end test
    // is what rejects Layer3b. An overflowing number fails through ec, and Layer-3 parses to -3
    // and fails the last test.
    return ec == std::errc() && end == digits.data() + digits.size() && index > 0 ? index : 0;
}

// The whole text, or empty when the file does not exist; other failures throw.
std::string ReadText(const std::string& path, bool missingIsEmpty)
{
    CFile file;
    if (missingIsEmpty) {
        const int cause = file.TryOpen(path, CFile::modeRead | CFile::shareDenyNone);
        // Only a file that does not exist counts as empty. Any other cause must throw, or Write
        // would take an unreadable group for a new one and drop its other entries.
        if (cause == CFileException::fileNotFound) {
            return {};
        }
        if (cause != 0) {
            throw CFileException(cause, path, -1);
        }
    } else {
        file.Open(path, CFile::modeRead | CFile::shareDenyNone);
    }
    std::string text;
    char buffer[16384];
    for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

void Check(bool ok)
{
    if (!ok) {
        throw CException();
    }
}

bool Storable(const std::string& text)
{
    // A line break inside a value would end its INI line early and turn the rest into a line of
    // its own.
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

std::optional<std::string> CGroupFile::ResolveLayerPath(const std::string& groupFolder, const std::string& value)
{
    if (value.empty() || EqualsNoCase(value, kUnknownLayerFile)) {
        return std::nullopt;
    }
    if (value.front() == '/') {
        return value;
    }
    // A relative folder in the value is dropped, and a path written on
    // Windows (drive letter, backslashes) names its file beside the group.
    const size_t separator = value.find_last_of("/\\");
    // C:\art\a.pcx becomes a.pcx and sub/b.tif becomes b.tif.
    std::string name = separator == std::string::npos ? value : value.substr(separator + 1);
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    // A drive can survive the cut above when no separator follows it: C:a.pcx still has to lose
    // two characters.
    if (drive) {
        name.erase(0, 2);
    }
    return groupFolder + name;
}

GroupContents CGroupFile::Read(const std::string& path)
{
    const profile::CIniText ini(ReadText(path, false));
    const int count = profile::ParseInt(ini.Find(kGeneral, "LayerCount").value_or(""), 0);
    GroupContents contents;
    contents.nLayerCount = count;
    if (count < 1) {
        return contents;
    }
    // Only sections that exist can name a file: a huge count costs nothing.
    std::set<int> indexes;
    // The set puts the indexes in numeric order whatever the order in the text: Layer10 before
    // Layer2 still gives 2, 10.
    for (const std::string& section : ini.Sections()) {
        const int index = LayerSectionIndex(section);
        if (index > 0 && index <= count) {
            indexes.insert(index);
        }
    }
    const std::string folder = SplitPath(path).folder;
    for (int index : indexes) {
        // A section without a file key counts as UNKNOWN, so paths can hold fewer entries than
        // nLayerCount.
        const std::string value = ini.Find(SectionName(index), "file").value_or(kUnknownLayerFile);
        if (auto layerPath = ResolveLayerPath(folder, value)) {
            contents.paths.push_back(*layerPath);
        }
    }
    return contents;
}

void CGroupFile::Write(const std::string& path, int activeLayer, const std::vector<GroupLayerEntry>& layers)
{
    profile::CIniText ini(ReadText(path, true));
    ini.Set(kGeneral, "LayerCount", std::to_string(layers.size()));
    ini.Set(kGeneral, "ActiveLayer", std::to_string(activeLayer));
    for (size_t i = 0; i < layers.size(); ++i) {
        const GroupLayerEntry& layer = layers[i];
        // This throws before CAtomicSave exists, so the file on disk is not touched.
        Check(Storable(layer.file));
        const std::string section = SectionName(static_cast<int>(i) + 1);
        ini.Set(section, "file", layer.file);
        ini.Set(section, "LoadStatus", "YES");
        ini.Set(section, "DisplayStatus", layer.displayed ? "YES" : "NO");
        ini.Set(section, "Opacity", std::to_string(layer.opacity));
    }
    const std::string text = ini.Text();
    CAtomicSave save(path);
    save.File().Write(text.data(), text.size());
    save.Commit();
}

} // namespace corvale
