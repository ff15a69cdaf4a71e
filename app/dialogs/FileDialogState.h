// The logic of the image file dialog, apart from its widgets: the filter
// list and the selected filter's pattern and default extension, the typed
// name's extension kept in step with the filter, the folder shown (the
// dialog's own, never the process's current folder), and what OK accepts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/AppServices.h"

namespace corvale {

struct FileFilter {
    std::string description; // "PCX Files (*.pcx)"
    std::string pattern;     // "*.pcx", or several joined by ';'
};

class CFileDialogState {
public:
    // What OK found for the typed name.
    enum class Accept {
        ok,             // m_strPath is the chosen file
        changedFolder,  // the name named a folder, which is now shown
        noFile,         // open: no such file
        noFolder,       // the folder of the name does not exist
        confirmReplace, // save: the file exists and the caller must ask first
        empty,          // nothing typed
    };

    // flags: the OFN_ flags of the request (app/AppServices.h).
    CFileDialogState(bool open, std::vector<FileFilter> filters, int filterIndex, unsigned flags);

    // From the selected filter (1-based, 0 counts as 1): a single pattern
    // gives the pattern and its extension ("*.pcx" gives "pcx"); several
    // give "*.*" and no default extension.
    void SelectFilterPattern();
    // A name without a dot gets "." and the default extension; otherwise
    // everything after the last dot becomes the default extension.
    std::string ForceExtension(const std::string& name) const;

    // A file chosen in the list: the name for the name box when it changes.
    std::optional<std::string> OnFileNameChange(const std::string& fileName);
    // Another filter chosen: likewise.
    std::optional<std::string> OnTypeChange(int filterIndex);

    // Shows another folder (made absolute against the shown one).
    void SetFolder(const std::string& folder);
    // The absolute path of a name typed or chosen in the folder shown.
    std::string PathOf(const std::string& name) const;
    // OK with the name box's text; on ok, m_strPath and m_strFileName are
    // the chosen file. Confirmed: the user already agreed to replace it.
    Accept OnOk(const std::string& typed, bool confirmed = false);

    const std::vector<FileFilter>& Filters() const { return m_filters; }
    // The patterns of the selected filter, which the folder list shows (the
    // Browse list takes m_strPattern).
    std::string ListPatterns() const;

    bool m_bOpen;
    unsigned m_nFlags;
    int m_nFilterIndex;        // 1-based
    std::string m_strDefExt;   // of the selected filter, without the dot
    std::string m_strPattern;  // of the selected filter, or "*.*"
    std::string m_strFileName; // the file name selected or typed, without folder
    std::string m_strFolder;   // absolute, ending with '/'
    std::string m_strPath;     // the accepted file

private:
    std::vector<FileFilter> m_filters;
};

// How the Browse list shows a name of 20 characters or more: its first 16
// characters when it has no dot or more than 24 characters, else the part
// before its last dot. Characters, not bytes: a UTF-8 name is never cut
// inside a character.
std::string ShortenBrowseName(const std::string& name);

} // namespace corvale
