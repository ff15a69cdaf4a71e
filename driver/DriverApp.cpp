#include "driver/DriverApp.h"

#include "driver/DriverSettings.h"
#include "driver/HostLinks.h"
#include "driver/models/ModelProfile.h"
#include "resources/driver/DriverStrings.h"

namespace corvale {

CDriverApp theDriverApp;

bool CDriverApp::InitInstance()
{
    theDriverSettings.LoadBasic();
    theDriverSettings.LoadSystem();
    return true;
}

void CDriverApp::Attach()
{
    SelectModel(LibraryModel());
    if (const CHostLinks* host = FindHostLinks()) {
        SetClock(host->clock);
        SetPortLinks(host->links);
    }
    // The defaults of this build, then what the INI file holds.
    theDriverSettings = CDriverSettings();
    RegisterDriverStrings();
    InitInstance();
}

} // namespace corvale
