// Where a layer's file is: the folder, name and extension kept in each layer
// image, and the split of a path into those parts.
#pragma once

#include <string>

#include "engine/RasterImage.h"

namespace corvale {

struct PathParts {
    std::string folder;    // ends with '/'; empty for a bare name
    std::string name;      // without extension
    std::string extension; // with its dot, as spelled; empty for none
};

// Splits at the last '/' and at the last '.' of the file name (a leading dot
// starts a name, not an extension).
PathParts SplitPath(const std::string& path);

// 1 ".pcx", 2 ".tif", 3 ".bmp", anything else ".cvf".
const char* FileTypeExtension(int type);

// Folder, name and the extension of the layer's file type, spelled as the
// file it was loaded from or saved to spells it (A.PCX stays A.PCX); empty
// when the layer has no folder or no name.
std::string LayerFilePath(const CRasterImage& layer);

// The layer now lives at path, of the given type.
void SetLayerFile(CRasterImage& layer, const std::string& path, int type);

} // namespace corvale
