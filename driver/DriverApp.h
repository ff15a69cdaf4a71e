// The library's application object: fills the settings from the library's
// INI file once per load, so the INI file carries the settings from one load
// to the next.
#pragma once

namespace corvale {

struct CModelProfile;

class CDriverApp {
public:
    // The settings from the INI file; true.
    bool InitInstance();
    // Runs at the first export call after the library was loaded: the
    // build's profile, the host's links, the string table, InitInstance.
    void Attach();

private:
    bool m_bAttached = false;
};

extern CDriverApp theDriverApp;

// The profile the library was built for; defined by each library.
const CModelProfile& LibraryModel();

} // namespace corvale
