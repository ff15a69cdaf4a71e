// Writing a layer to its file: every format round-trips, a tiled file is
// rewritten only where it changed, and no failure (Esc, a full disk, an
// unknown extension, a file another layer holds) touches the file that was
// to be replaced or changes the layer.
#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "app/GroupFile.h"
#include "app/LayerPath.h"
#include "app/LayerSave.h"
#include "design_files.h"

namespace corvale::test {
namespace {

class LayerSave : public DesignTest {
protected:
    std::unique_ptr<CRasterImage> Load(const std::string& path)
    {
        auto layer = std::make_unique<CRasterImage>();
        layer->LoadFromFile(path);
        SetLayerFile(*layer, path, layer->m_nFileType);
        return layer;
    }
    // Pixel (1, 2) of the design of seed 3, changed.
    static uint32_t Changed(int bits)
    {
        return bits == 1 ? DesignPixel(1, 3, 1, 2) ^ 1 : bits == 8 ? DesignPixel(8, 3, 1, 2) ^ 0x5A : 0x123456;
    }
    // Every pixel repainted with the design of seed.
    static void Repaint(CRasterImage& layer, int seed)
    {
        for (int y = 0; y < layer.GetHeight(); ++y) {
            for (int x = 0; x < layer.GetWidth(); ++x) {
                layer.PutPixel(DesignPixel(layer.GetBitsPerPixel(), seed, x, y), x, y);
            }
        }
    }
};

TEST_F(LayerSave, ChangeSaveReopenInEveryFormat)
{
    const char* extensions[] = {".pcx", ".bmp", ".tif", ".cvf", ".PCX"};
    for (const char* extension : extensions) {
        for (int bits : {1, 8, 24}) {
            const std::string path = At("d" + std::to_string(bits) + extension);
            WriteDesign(path, 70, 50, bits, 3);
            {
                auto layer = Load(path);
                EXPECT_EQ(LayerFilePath(*layer), path);
                layer->PutPixel(Changed(bits), 1, 2);
                EXPECT_EQ(WriteLayerInPlace(*layer), SAVE_DONE) << path;
                EXPECT_EQ(layer->m_bModified, 0);
            }
            auto again = Load(path);
            uint32_t v = 0;
            again->GetPixel(v, 1, 2);
            EXPECT_EQ(v, Changed(bits)) << path;
            again->PutPixel(DesignPixel(bits, 3, 1, 2), 1, 2);
            EXPECT_TRUE(HasDesign(*again, 3)) << path;
        }
    }
    // The spelling of an extension stays: no second file beside A.PCX.
    EXPECT_FALSE(std::filesystem::exists(At("d8.pcx.pcx")));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 15);
    EXPECT_TRUE(m_host.messages.empty());
}

TEST_F(LayerSave, UnchangedLayerWritesNothingAndTiledFileRewritesOnlyChangedTiles)
{
    const std::string path = At("big.cvf");
    WriteDesign(path, 2048, 2048, 8, 5);
    const std::string before = ReadFileBytes(path);
    auto layer = Load(path);
    ASSERT_TRUE(IsLayerBound(*layer));
    layer->m_bModified = 0;
    EXPECT_EQ(WriteLayerInPlace(*layer), SAVE_DONE);
    EXPECT_TRUE(ReadFileBytes(path) == before);

    layer->PutPixel(DesignPixel(8, 5, 1000, 1000) ^ 0xFF, 1000, 1000);
    // Far less is written than the image's 4 MB of tiles.
    size_t written = 0;
    dynamic_cast<CImageFile&>(*layer->m_pReader).m_cvfWriteReach = [&](uint64_t, size_t count) {
        written += count;
        return count;
    };
    ASSERT_EQ(WriteLayerInPlace(*layer), SAVE_DONE);
    const size_t tileBytes = static_cast<size_t>(layer->GetTileWidth()) * layer->GetTileHeight();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 3 * tileBytes) << "tiles of " << tileBytes << " bytes";
    layer.reset();
    auto again = Load(path);
    uint32_t v = 0;
    again->GetPixel(v, 1000, 1000);
    EXPECT_EQ(v, DesignPixel(8, 5, 1000, 1000) ^ 0xFF);
}

TEST_F(LayerSave, EscOrFullDiskLeavesTheFileAndTheLayer)
{
    for (const char* name : {"e.pcx", "e.bmp", "e.tif", "e.cvf"}) {
        for (bool diskFull : {false, true}) {
            const std::string path = At(name);
            WriteDesign(path, 600, 600, 24, 1);
            const std::string before = ReadFileBytes(path);
            auto layer = Load(path);
            // Every tile changed, so a tiled save has much to write.
            Repaint(*layer, 2);
            m_host.messages.clear();
            int result = 0;
            if (diskFull) {
                // Room for half a new file, or a little growth of a tiled one.
                CFileSizeLimit limit(GetImageFileType(path) == FILE_TYPE_CVF ? before.size() + 8192
                                                                             : before.size() / 2);
                ASSERT_TRUE(limit.IsSet());
                result = WriteLayerInPlace(*layer);
            } else {
                m_host.keys.assign(1, CRecordingHost::kEsc);
                result = WriteLayerInPlace(*layer);
                m_host.keys.clear();
            }
            const std::string label = std::string(name) + (diskFull ? " disk full" : " Esc");
            EXPECT_EQ(result, SAVE_FAILED) << label;
            EXPECT_EQ(layer->m_bModified, 1) << label;
            EXPECT_EQ(LayerFilePath(*layer), path) << label;
            EXPECT_EQ(m_host.messages.size(), 1u) << label;
            if (!diskFull && !m_host.messages.empty()) {
                EXPECT_EQ(m_host.messages[0], "User Break");
            }
            layer.reset();
            if (GetImageFileType(path) == FILE_TYPE_CVF) {
                // Copy-on-write: the file still loads with the old image whole.
                auto again = Load(path);
                EXPECT_TRUE(HasDesign(*again, 1)) << label;
            } else {
                EXPECT_TRUE(ReadFileBytes(path) == before) << label;
            }
            std::filesystem::remove(path);
        }
    }
}

// Permissions bind an ordinary user; the tests may run as root, so the saves
// run in a child that has become nobody.
TEST_F(LayerSave, AReadOnlyFolderKeepsItsFilesAsTheyWere)
{
    const std::filesystem::path locked = m_dir.Path() / "locked";
    std::filesystem::create_directory(locked);
    const std::string group = (locked / "g.group").string();
    WriteFileBytes(group, "[GENERAL]\nLayerCount=1\n[Layer1]\nfile=a.pcx\n");
    for (const char* name : {"a.pcx", "a.cvf"}) {
        WriteDesign((locked / name).string(), 60, 40, 8, 1);
        std::filesystem::permissions(locked / name, std::filesystem::perms(0666));
    }
    std::filesystem::permissions(group, std::filesystem::perms(0666));
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(locked)) {
        before[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(locked, std::filesystem::perms(0555));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        int failures = 0;
        // The files are writable but cannot be replaced, and no new file can
        // be made beside them. (A writable tiled file may still be rewritten
        // in place, copy-on-write, so only its copy is tried.)
        for (const char* name : {"a.pcx", "a.cvf"}) {
            auto layer = std::make_unique<CRasterImage>();
            try {
                layer->LoadFromFile((locked / name).string());
            } catch (...) {
                continue; // refused before anything could be written
            }
            SetLayerFile(*layer, (locked / name).string(), layer->m_nFileType);
            layer->PutPixel(7, 1, 1);
            bool changed = false;
            failures += WriteLayerToPath(*layer, (locked / "b.pcx").string(), changed) == SAVE_FAILED ? 0 : 1;
            if (layer->m_nFileType != FILE_TYPE_CVF) {
                failures += WriteLayerInPlace(*layer) == SAVE_FAILED ? 0 : 1;
            }
        }
        try {
            CGroupFile::Write(group, 0, {{(locked / "a.pcx").string(), true, 100}});
            ++failures;
        } catch (const CFileException&) {
        }
        _exit(failures);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::permissions(locked, std::filesystem::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(locked)) {
        after[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    EXPECT_TRUE(after == before) << after.size() << " files";
}

TEST_F(LayerSave, UnknownExtensionLeavesNoFileAndTheLayerUnchanged)
{
    const std::string path = At("a.pcx");
    WriteDesign(path, 40, 30, 8, 2);
    auto layer = Load(path);
    layer->m_bModified = 1;
    bool changed = true;
    EXPECT_EQ(WriteLayerToPath(*layer, At("a.jpg"), changed), SAVE_FAILED);
    EXPECT_FALSE(changed);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0], "FILE TYPE ERROR");
    EXPECT_FALSE(std::filesystem::exists(At("a.jpg")));
    EXPECT_EQ(LayerFilePath(*layer), path);
    EXPECT_EQ(layer->m_bModified, 1);
}

TEST_F(LayerSave, SaveAsMovesAnUnboundLayerAndCopiesABoundOne)
{
    WriteDesign(At("p.pcx"), 40, 30, 8, 2);
    auto layer = Load(At("p.pcx"));
    layer->m_bModified = 1;
    bool changed = false;
    // Unbound to the tiled format: the new file backs the layer.
    ASSERT_EQ(WriteLayerToPath(*layer, At("q.CVF"), changed), SAVE_DONE);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(IsLayerBound(*layer));
    EXPECT_EQ(layer->m_nFileType, FILE_TYPE_CVF);
    EXPECT_EQ(LayerFilePath(*layer), At("q.CVF"));
    EXPECT_EQ(layer->m_bModified, 0);

    // Bound, as a copy in any format: the layer stays where it is, modified.
    layer->m_bModified = 1;
    for (const char* copy : {"r.cvf", "r.bmp"}) {
        ASSERT_EQ(WriteLayerToPath(*layer, At(copy), changed), SAVE_DONE) << copy;
        EXPECT_FALSE(changed);
        EXPECT_EQ(LayerFilePath(*layer), At("q.CVF"));
        EXPECT_EQ(layer->m_bModified, 1);
        auto written = Load(At(copy));
        EXPECT_TRUE(HasDesign(*written, 2)) << copy;
    }
    EXPECT_TRUE(m_host.messages.empty());
}

TEST_F(LayerSave, AFileThatBacksALayerIsNeverTakenByAnother)
{
    const std::string held = At("held.cvf");
    WriteDesign(held, 40, 30, 8, 2);
    WriteDesign(At("other.pcx"), 40, 30, 8, 9);
    std::filesystem::create_symlink(held, At("alias.cvf"));
    const std::string before = ReadFileBytes(held);
    auto first = Load(held);
    // Opened again, under its own or another name: refused.
    for (const char* name : {"held.cvf", "alias.cvf"}) {
        try {
            Load(At(name));
            ADD_FAILURE() << name << " opened twice";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation) << name;
        }
    }
    // Another layer saved onto it, as a tiled file or any other format.
    auto other = Load(At("other.pcx"));
    other->m_bModified = 1;
    for (const char* name : {"held.cvf", "alias.cvf"}) {
        m_host.messages.clear();
        bool changed = true;
        EXPECT_EQ(WriteLayerToPath(*other, At(name), changed), SAVE_FAILED) << name;
        EXPECT_FALSE(changed);
        EXPECT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(LayerFilePath(*other), At("other.pcx"));
    }
    EXPECT_TRUE(ReadFileBytes(held) == before);
    EXPECT_TRUE(HasDesign(*first, 2));
}

} // namespace
} // namespace corvale::test
