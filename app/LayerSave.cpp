/*
 * Saves one layer, either over its own file or to a chosen path, and updates its state only after
 * the write has succeeded. The file type picks the route: the tiled format may keep using the
 * layer's own codec, while other formats go through a temporary one. Errors are caught by
 * RunGuarded and come back as SAVE_FAILED.
 */
#include "app/LayerSave.h"

#include "app/LayerPath.h"
#include "engine/ErrorReport.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

namespace {

CImageFile* LayerCodec(const CRasterImage& layer)
{
    // The cast gives null both for a layer without a reader and for one whose reader is of another
    // kind.
    return dynamic_cast<CImageFile*>(layer.m_pReader.get());
}

// The layer's codec, installed when it has none, for a save that makes a
// new file back the layer.
CImageFile& BackingCodec(CRasterImage& layer)
{
    if (!LayerCodec(layer)) {
        layer.SetReader(std::make_unique<CImageFile>());
    }
    return *LayerCodec(layer);
}

} // namespace

bool IsLayerBound(const CRasterImage& layer)
{
    const CImageFile* codec = LayerCodec(layer);
    return codec && codec->m_file.IsOpen();
}

int WriteLayerInPlace(CRasterImage& layer)
{
    if (!layer.m_bModified) {
        return SAVE_DONE;
    }
    // The type is settled before the path is built, because the extension follows from it.
    if (layer.m_nFileType < FILE_TYPE_PCX || layer.m_nFileType > FILE_TYPE_CVF) {
        layer.m_nFileType = FILE_TYPE_CVF;
    }
    const std::string path = LayerFilePath(layer);
    const bool done = RunGuarded([&] {
        if (layer.m_nFileType == FILE_TYPE_CVF) {
            const bool bound = IsLayerBound(layer);
            BackingCodec(layer).SaveCvf(path, layer, bound ? CVF_SAVE_IN_PLACE : CVF_SAVE_NEW_BACKING);
        } else {
            CImageFile codec;
            codec.SaveImage(path, layer, layer.m_nFileType);
        }
    });
    if (!done) {
        // The layer stays marked as modified, so a later save tries again.
        return SAVE_FAILED;
    }
    layer.m_bModified = 0;
    return SAVE_DONE;
}

int WriteLayerToPath(CRasterImage& layer, const std::string& path, bool& pathChanged)
{
    pathChanged = false;
    const int type = GetImageFileType(path);
    // This is read before saving, since a save that gives the layer a new backing file would
    // change the answer needed afterwards.
    const bool bound = IsLayerBound(layer);
    const bool done = RunGuarded([&] {
        if (type == FILE_TYPE_CVF) {
            if (bound) {
                // A codec of its own keeps the copy from disturbing the reader that holds the
                // layer's open file.
                CImageFile copy;
                copy.SaveCvf(path, layer, CVF_SAVE_COPY);
            } else {
                BackingCodec(layer).SaveCvf(path, layer, CVF_SAVE_NEW_BACKING);
            }
        } else {
            // An unknown extension is refused before any file is made.
            CImageFile codec;
            codec.SaveImage(path, layer, type);
        }
    });
    if (!done) {
        return SAVE_FAILED;
    }
    if (bound) {
        layer.m_bModified = 1;
        return SAVE_DONE;
    }
    SetLayerFile(layer, path, type);
    pathChanged = true;
    layer.m_bModified = 0;
    return SAVE_DONE;
}

} // namespace corvale
