#include "engine/TileCache.h"

namespace corvale {

// Alone in its file: a program that defines its globals together, in the
// order of start-up, defines this object there and this file is not linked.
CTileCache theTileCache;

} // namespace corvale
