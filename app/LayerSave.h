// Writing one layer to its file: the steps of the document's layer saves
// that touch only the layer and its file. Every failure is reported once
// (by kind) and leaves the file that was to be replaced as it was: whole-file
// saves go through a temporary file renamed over the target, and a tiled
// file's in-place save never overwrites bytes its header still references.
#pragma once

#include <string>

#include "engine/RasterImage.h"

namespace corvale {

// Answers of the save operations (the values of IDYES, IDNO, IDCANCEL).
enum SaveResult : int { SAVE_DONE = 6, SAVE_FAILED = 7, SAVE_CANCELLED = 2 };

// Whether the layer's tiles are backed by its open tiled file.
bool IsLayerBound(const CRasterImage& layer);

// Rewrites a modified layer at its own path in its own format (a type
// outside 1 to 4 becomes the tiled format): a bound tiled layer writes only
// its changed tiles, an unbound one a new file that then backs it.
int WriteLayerInPlace(CRasterImage& layer);

// Writes the layer to path in the format of its extension. An unbound layer
// then lives there (pathChanged); a bound layer writes a copy and stays
// bound to its own file, and modified, since that file still lacks the
// changes.
int WriteLayerToPath(CRasterImage& layer, const std::string& path, bool& pathChanged);

} // namespace corvale
