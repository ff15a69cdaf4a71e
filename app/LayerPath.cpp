/*
 * Takes paths apart into folder, name and extension and puts them together again for a layer. The
 * parts are stored in the layer by SetLayerFile and joined by LayerFilePath, with the file type
 * deciding which extension is used.
 */
#include "app/LayerPath.h"

#include "engine/formats/ImageFile.h"

namespace corvale {

PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    const size_t slash = path.rfind('/');
    // Keeping the slash in the folder lets the parts be joined without adding one: /art/a.tif
    // gives /art/, a and .tif.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::string file = path.substr(nameStart);
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot);
    }
    return parts;
}

const char* FileTypeExtension(int type)
{
    switch (type) {
    case FILE_TYPE_PCX:
        return ".pcx";
    case FILE_TYPE_TIFF:
        return ".tif";
    case FILE_TYPE_BMP:
        return ".bmp";
    default:
        return ".cvf";
    }
}

std::string LayerFilePath(const CRasterImage& layer)
{
    if (layer.m_strDirectory.empty() || layer.m_strName.empty()) {
        return {};
    }
    // A type outside the known range is treated as the tiled format, so the path still gets an
    // extension.
    const int type = layer.m_nFileType >= FILE_TYPE_PCX && layer.m_nFileType <= FILE_TYPE_CVF
                         ? layer.m_nFileType
                         : FILE_TYPE_CVF;
    // The spelling of the file's own extension, while it still names that type.
    const std::string& own = layer.m_strExtension;
    // A layer from A.PCX whose type has since become TIFF gets A.tif.
    const std::string extension = GetImageFileType(own) == type ? own : FileTypeExtension(type);
    return layer.m_strDirectory + layer.m_strName + extension;
}

void SetLayerFile(CRasterImage& layer, const std::string& path, int type)
{
    PathParts parts = SplitPath(path);
    layer.m_strDirectory = parts.folder;
    layer.m_strName = parts.name;
    layer.m_strExtension = parts.extension;
    layer.m_nFileType = type;
}

} // namespace corvale
