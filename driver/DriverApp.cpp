#include "driver/DriverApp.h"

#include "driver/DriverSettings.h"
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
    // The defaults of this build, then what the INI file holds.
    theDriverSettings = CDriverSettings();
    RegisterDriverStrings();
    InitInstance();
}

} // namespace corvale
