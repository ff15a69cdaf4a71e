// The build profile of one library: compiled once per library with
// CORVALE_LIBRARY_MODEL naming its profile.
#include "driver/DriverApp.h"
#include "driver/models/ModelProfile.h"

namespace corvale {

const CModelProfile& LibraryModel()
{
    return CORVALE_LIBRARY_MODEL;
}

} // namespace corvale
