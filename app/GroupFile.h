// Group files: INI text listing the image files that are the layers of one
// document. Section GENERAL holds LayerCount and ActiveLayer; section
// Layer<i> (1-based) holds file, LoadStatus, DisplayStatus and Opacity of
// layer i - 1. Everything else in the file stays when it is rewritten.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvale {

inline constexpr const char* kGroupExtension = ".group";
inline constexpr const char* kUnknownLayerFile = "UNKNOWN";

struct GroupContents {
    int nLayerCount = 0;            // GENERAL/LayerCount as written (0 when missing)
    std::vector<std::string> paths; // the files named, in layer order
};

struct GroupLayerEntry {
    std::string file; // full path, or kUnknownLayerFile
    bool displayed = true;
    int opacity = 100;
};

class CGroupFile {
public:
    // The path a file value names: empty or UNKNOWN (any case) names none;
    // an absolute path is used as it is; anything else, a path written on
    // Windows included, names its file name in the group's folder.
    static std::optional<std::string> ResolveLayerPath(const std::string& groupFolder, const std::string& value);

    // The layer files of the group at path, in layer order, entries that name
    // none left out. Only the Layer sections that exist are read, however
    // large LayerCount is. Throws CFileException when the file cannot be
    // read; a LayerCount below 1 gives no paths.
    static GroupContents Read(const std::string& path);

    // Rewrites the group file at path as a whole: the old file is replaced
    // only once the new text is on disk, and stays as it was when the write
    // fails (CFileException) or a value cannot be stored (CException).
    static void Write(const std::string& path, int activeLayer, const std::vector<GroupLayerEntry>& layers);
};

} // namespace corvale
