/*
 * Keeps the file dialog's folder, filter and file name, and decides what OK does with the typed
 * text. Choosing a filter sets the default extension, which is then forced onto chosen names and
 * added to typed ones without a dot. PathOf resolves names against m_strFolder, so that member
 * must keep its closing slash. The disk is consulted for the starting folder and in OnOk; the rest
 * is work on strings.
 */
#include "app/dialogs/FileDialogState.h"

#include <filesystem>
#include <system_error>

namespace corvale {

namespace {

namespace fs = std::filesystem;

// An empty folder becomes "/", which is also where the dialog starts if the current folder cannot
// be read.
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Bytes of the first count characters of a UTF-8 text.
size_t CharacterBytes(const std::string& text, size_t count)
{
    size_t bytes = 0;
    for (size_t seen = 0; bytes < text.size() && seen < count; ++seen) {
        ++bytes;
        // UTF-8 continuation bytes have the form 10xxxxxx and stay with their lead byte, so a
        // two-byte letter counts once.
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
            ++bytes;
        }
    }
    return bytes;
}

size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

} // namespace

// The pattern and default extension stay empty until SelectFilterPattern or OnTypeChange runs;
// until then OnOk adds no extension.
CFileDialogState::CFileDialogState(bool open, std::vector<FileFilter> filters, int filterIndex, unsigned flags)
    : m_bOpen(open), m_nFlags(flags), m_nFilterIndex(filterIndex), m_filters(std::move(filters))
{
    std::error_code ec;
    m_strFolder = WithSlash(fs::current_path(ec).string());
}

std::string CFileDialogState::ListPatterns() const
{
    const size_t index = m_nFilterIndex < 1 ? 0 : static_cast<size_t>(m_nFilterIndex) - 1;
    return index < m_filters.size() && !m_filters[index].pattern.empty() ? m_filters[index].pattern : "*.*";
}

void CFileDialogState::SelectFilterPattern()
{
    if (m_nFilterIndex < 1 || static_cast<size_t>(m_nFilterIndex) > m_filters.size()) {
        m_nFilterIndex = 1;
    }
    const std::string pattern = ListPatterns();
    // The extension is what follows the first two characters, so a single pattern is expected to
    // begin with "*.". "*.pcx;*.bmp" gives "*.*" and no extension.
    if (pattern.find(';') == std::string::npos && pattern != "*.*" && pattern.size() > 2) {
        m_strPattern = pattern;
        m_strDefExt = pattern.substr(2);
    } else {
        m_strPattern = pattern.find(';') == std::string::npos && !pattern.empty() ? pattern : "*.*";
        m_strDefExt.clear();
    }
}

// "a.b.tif" with "pcx" becomes "a.b.pcx". An empty extension would leave a bare dot at the end, so
// both callers test for that first.
std::string CFileDialogState::ForceExtension(const std::string& name) const
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return name + "." + m_strDefExt;
    }
    return name.substr(0, dot + 1) + m_strDefExt;
}

std::optional<std::string> CFileDialogState::OnFileNameChange(const std::string& fileName)
{
    m_strFileName = fileName;
    if (m_strFileName.empty() || m_strDefExt.empty()) {
        return std::nullopt;
    }
    // Only the returned text has the forced extension; m_strFileName keeps the name as chosen.
    return ForceExtension(m_strFileName);
}

std::optional<std::string> CFileDialogState::OnTypeChange(int filterIndex)
{
    m_nFilterIndex = filterIndex;
    SelectFilterPattern();
    if (m_strFileName.empty() || m_strDefExt.empty()) {
        return std::nullopt;
    }
    m_strFileName = ForceExtension(m_strFileName);
    return m_strFileName;
}

void CFileDialogState::SetFolder(const std::string& folder)
{
    // Dots are resolved as text, without following links: ".." in "/a/b/" gives "/a/".
    m_strFolder = WithSlash(fs::path(PathOf(folder)).lexically_normal().string());
}

std::string CFileDialogState::PathOf(const std::string& name) const
{
    if (!name.empty() && name.front() == '/') {
        return fs::path(name).lexically_normal().string();
    }
    return fs::path(m_strFolder + name).lexically_normal().string();
}

CFileDialogState::Accept CFileDialogState::OnOk(const std::string& typed, bool confirmed)
{
    size_t first = typed.find_first_not_of(" \t");
    size_t last = typed.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return Accept::empty;
    }
    const std::string name = typed.substr(first, last - first + 1);
    std::error_code ec;
    std::string path = PathOf(name);
    // Tested before any extension is added, so typing a folder's name opens it, when saving too.
    if (fs::is_directory(path, ec)) {
        SetFolder(path);
        return Accept::changedFolder;
    }
    const std::string fileName = fs::path(path).filename().string();
    // A name without extension gets the filter's, unless an open finds the
    // file as typed.
    if (fileName.find('.') == std::string::npos && !m_strDefExt.empty() &&
        !(m_bOpen && fs::is_regular_file(path, ec))) {
        path += "." + m_strDefExt;
    }
    const fs::path parent = fs::path(path).parent_path();
    if ((m_nFlags & OFN_PATHMUSTEXIST) && !fs::is_directory(parent, ec)) {
        return Accept::noFolder;
    }
    const bool exists = fs::exists(path, ec);
    // Set before the last two checks, so they also hold the tried path after noFile and
    // confirmReplace; only the return value tells whether it was accepted. After confirmReplace
    // the caller calls again with confirmed true, and the other checks run anew.
    m_strPath = path;
    m_strFileName = fs::path(path).filename().string();
    if (m_bOpen && (m_nFlags & OFN_FILEMUSTEXIST) && !exists) {
        return Accept::noFile;
    }
    if (!m_bOpen && (m_nFlags & OFN_OVERWRITEPROMPT) && exists && !confirmed) {
        return Accept::confirmReplace;
    }
    return Accept::ok;
}

std::string ShortenBrowseName(const std::string& name)
{
    const size_t length = CharacterCount(name);
    if (length < 20) {
        return name;
    }
    // A name of 18 characters plus ".pcx" counts 22 and loses only its extension; one of 25 is cut
    // to 16.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || length > 24) {
        return name.substr(0, CharacterBytes(name, 16));
    }
    return name.substr(0, dot);
}

} // namespace corvale
