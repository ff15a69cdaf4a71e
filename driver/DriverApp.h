// The library's application object: fills the settings from the library's
// INI file at every load, so the INI file carries the settings from one load
// to the next.
#pragma once

namespace corvale {

struct CModelProfile;

class CDriverApp {
public:
    // The settings from the INI file; true.
    bool InitInstance();
    // Runs once when the library is loaded, after the core's own objects
    // are built: the build's profile, the string table,
    // the defaults of the build and InitInstance.
    void Attach();
};

extern CDriverApp theDriverApp;

// The profile the library was built for; defined by each library.
const CModelProfile& LibraryModel();

} // namespace corvale
