// Attaches the library when it is loaded into a process. Linked after the
// driver core, so that the core's objects are built before this runs.
#include "driver/DriverApp.h"

namespace {

struct CLibraryEntry {
    CLibraryEntry() { corvale::theDriverApp.Attach(); }
} theLibraryEntry;

} // namespace
