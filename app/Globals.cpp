// The program's single global objects, built in this order before main() runs
// and destroyed in reverse order at exit: the application object, the tile
// memory manager, the global helper and the print job.
#include "app/GlobalHelper.h"
#include "app/MirelApp.h"
#include "app/printing/PlanePrintJob.h"
#include "engine/TileCache.h"

namespace corvale {

CMirelApp theApp;
CTileCache theTileCache;
CGlobalHelper theHelper;
CPlanePrintJob thePrintJob;

} // namespace corvale
