// The codec frame: file types, dispatch errors, bitmap information, captions,
// the no-palette rule, whole-file saves that never lose the old file, and a
// reused codec starting every read afresh.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cvf_fixture.h"
#include "progress_recording_host.h"

namespace corvale::test {
namespace {

// A type comes from the text after the last dot, and a dot counts when it follows the last slash
// or backslash. Case is ignored, a name that begins with the dot still has an extension, and 0
// stands for no known type. So "rose.pcx.bak" gives 0 because "bak" is unknown, and "a/b.c\d.TIF"
// gives 2.
TEST(ImageFileTypeTest, ExtensionAfterTheLastSeparator)
{
    const std::pair<const char*, int> cases[] = {
        {"ROSE.Pcx", 1},     {"/home/a/rose.tif", 2},  {"c:\\work\\rose.BMP", 3},
        {"design.cvf", 4},   {"rose.tiff", 0},         {"rose", 0},
        {"dir.pcx/rose", 0}, {"c:\\dir.bmp\\rose", 0}, {"rose.pcx.bak", 0},
        {".cvf", 4},         {"a/b.c\\d.TIF", 2},      {"rose.", 0},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(GetImageFileType(path), type) << path;
    }
}

TEST(ImageFileTypeTest, CaptionsShowNameAndExtension)
{
    EXPECT_EQ(LoadingCaption("/data/rose.pcx"), "Loading  rose.pcx");
    EXPECT_EQ(SavingCaption("c:\\data\\rose.pcx"), "Saving  rose.pcx");
}

class ImageFileTest : public CacheTest {
protected:
    std::string PathOf(const std::string& name) const { return (m_files.Path() / name).string(); }
    // Counts the entries directly inside the folder; the empty braces build the end iterator. The
    // tests use it to catch leftover temporary files, so nothing else may be written to m_files.
    size_t FileCount() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(m_files.Path()), {}));
    }
    TempFolder m_files;
};

TEST_F(ImageFileTest, UnknownTypesAreRefusedAndTiledSavesGoThroughSaveCvf)
{
    CRasterImage image;
    image.AllocateTiles(20, 20, 8, 4, 0, 0);
    // Set before the refused saves so that the last check can tell that none of them cleared the
    // flag.
    image.m_bModified = 1;
    CImageFile codec;
    // Type 0 makes the codec take the type from the path, while another number overrides the
    // extension. None of these files exists, yet the error is about the type, so the type is
    // checked before the file is opened.
    EXPECT_EQ(ThrownId([&] { codec.LoadImage(PathOf("rose.tiff"), image, 0); }), IDS_FILE_TYPE_ERROR);
    EXPECT_EQ(ThrownId([&] { codec.LoadImage(PathOf("rose.pcx"), image, 9); }), IDS_FILE_TYPE_ERROR);
    EXPECT_EQ(ThrownId([&] { codec.SaveImage(PathOf("rose"), image, 0); }), IDS_FILE_TYPE_ERROR);
    EXPECT_EQ(ThrownId([&] { codec.ReadInfo(PathOf("rose"), 0); }), IDS_NOT_SUPPORT_FORMAT);
    // Success without a written file would be a lie: type 4 is refused.
    EXPECT_EQ(ThrownId([&] { codec.SaveImage(PathOf("rose.cvf"), image, 0); }), IDS_FILE_TYPE_ERROR);
    // The explicit 4 wins over the .pcx extension, so this is refused like the .cvf path above.
    EXPECT_EQ(ThrownId([&] { codec.SaveImage(PathOf("rose.pcx"), image, 4); }), IDS_FILE_TYPE_ERROR);
    EXPECT_EQ(FileCount(), 0u);
    EXPECT_EQ(image.m_bModified, 1);
}

TEST(FillBitmapInfoTest, HeaderAndColourTable)
{
    CImageFile codec;
    BITMAPINFO info{};
    codec.m_nWidth = 33;
    codec.m_nHeight = 7;
    codec.m_nResolution = 300;
    codec.m_nBits = 1;
    // The result is the size in bytes of header and colour table: 40 + 2 * 4 = 48 for one bit, 40
    // + 256 * 4 = 1064 for eight, and 40 alone for 24 bits, which has no table.
    EXPECT_EQ(codec.FillBitmapInfo(&info, nullptr), 48);
    // Dots per inch become dots per metre, rounded to the nearest: 300 / 0.0254 = 11811.02 gives
    // 11811, and 72 / 0.0254 = 2834.6 gives 2835 further down.
    EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, 11811);
    EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, 11811);
    EXPECT_EQ(info.bmiHeader.biWidth, 33);
    EXPECT_EQ(info.bmiHeader.biBitCount, 1);
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiColors[0].rgbRed, 255);
    EXPECT_EQ(info.bmiColors[1].rgbRed | info.bmiColors[1].rgbGreen | info.bmiColors[1].rgbBlue,
              0); // ink -1: black
    // The ink keeps red in its lowest byte, whereas RGBQUAD starts with blue. Hence 0x00336699
    // must come out as red 0x99, green 0x66 and blue 0x33.
    codec.m_info.m_crInk = 0x00336699;
    codec.FillBitmapInfo(&info, nullptr);
    EXPECT_EQ(info.bmiColors[1].rgbRed, 0x99);
    EXPECT_EQ(info.bmiColors[1].rgbGreen, 0x66);
    EXPECT_EQ(info.bmiColors[1].rgbBlue, 0x33);

    codec.m_nBits = 8;
    EXPECT_EQ(codec.FillBitmapInfo(&info, nullptr), 1064);
    // With a null palette the eight-bit table is a grey ramp, entry i having the value i. A
    // palette that is passed in replaces it; its initialiser runs blue, green, red, so {1, 2, 3,
    // 0} has red 3.
    EXPECT_EQ(info.bmiColors[200].rgbGreen, 200);
    RGBQUAD palette[256] = {};
    palette[200] = RGBQUAD{1, 2, 3, 0};
    codec.FillBitmapInfo(&info, palette);
    EXPECT_EQ(info.bmiColors[200].rgbRed, 3);

    codec.m_nBits = 24;
    codec.m_nResolution = 72;
    EXPECT_EQ(codec.FillBitmapInfo(&info, nullptr), 40);
    EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, 2835);
}

TEST_F(ImageFileTest, GreyRampIsSavedWithoutPalette)
{
    const std::string path = PathOf("grey.cvf");
    for (bool differs : {false, true}) {
        {
            CRasterImage image;
            image.AllocateTiles(40, 30, 8, 4, 0, 0);
            if (differs) {
                // One channel of one entry moves from 77 to 78, the smallest step away from the
                // grey ramp that AllocateTiles leaves. That must be enough for the palette to be
                // stored, or the colour would be lost.
                image.m_pPalette[77].rgbGreen = 78;
            }
            CImageFile codec;
            codec.SaveCvf(path, image, CVF_SAVE_COPY);
            EXPECT_EQ(codec.m_bNoPalette, differs ? 0 : 1);
        }
        CImageFile info;
        info.ReadInfo(path, 0);
        // A null palette after ReadInfo tells the caller that the file holds none, which SaveCvf
        // arranges for an exact grey ramp.
        EXPECT_EQ(info.m_pPalette != nullptr, differs);
        if (differs) {
            EXPECT_EQ(info.m_pPalette[77].rgbGreen, 78);
        }
    }
}

TEST_F(ImageFileTest, OneBitSaveTakesTheInkFromThePalette)
{
    CRasterImage image;
    image.AllocateTiles(20, 20, 1, 4, 0, 0);
    // Blue 0, green 0, red 255. As an ink colour with red in the lowest byte that is 0x000000FF,
    // and SaveImage must have copied it into the image whether or not the writer then succeeds.
    image.m_pPalette[1] = RGBQUAD{0, 0, 255, 0};
    CImageFile codec;
    try {
        codec.SaveImage(PathOf("ink.bmp"), image, 0);
    } catch (...) {
        // The outcome of the BMP writer is not this test's matter.
    }
    EXPECT_EQ(image.m_crInkColor, 0x000000FFu);
}

TEST_F(ImageFileTest, FailedWholeFileSaveKeepsTheOldFile)
{
    for (const char* name : {"keep.pcx", "keep.bmp", "keep.tif"}) {
        const std::string path = PathOf(name);
        const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
        WriteBytes(path, old);
        CRasterImage image;
        image.AllocateTiles(64, 64, 8, 4, 0, 0);
        image.m_bModified = 1;
        CRecordingHost host;
        // The host isn't handed to the codec; it takes effect by being alive during the save. The
        // queued Esc then breaks the save off, which must raise an error and leave both the old
        // bytes and the modified flag alone.
        host.keys.push_back(CRecordingHost::kEsc);
        CImageFile codec;
        EXPECT_NE(ThrownId([&] { codec.SaveImage(path, image, 0); }), 0) << name;
        EXPECT_EQ(ReadBytes(path), old) << name;
        EXPECT_EQ(FileCount(), 1u) << name << ": a temporary file was left";
        EXPECT_EQ(image.m_bModified, 1);
        // Clears the folder for the next format, whose FileCount check expects a single file.
        std::filesystem::remove(path);
    }
}

// A save of several buffers whose writes start failing part of the way (the
// file size limit reached), in every whole-file format: the failure of a
// write made in the background is raised by the save, the old file stays and
// no temporary is left. In a child process, which alone has the limit.
TEST_F(ImageFileTest, WriteFailingInTheMiddleOfABigSaveKeepsTheOldFile)
{
    CRasterImage image;
    // The pixels take 1000 * 1000 * 3 = 3,000,000 bytes against a limit of 1,048,576 set below, so
    // writing starts well and fails later.
    image.AllocateTiles(1000, 1000, 24, 4, 0, 0);
    PaintRows(image, 5, 0, 1000);
    const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    auto saveWithLimit = [&] {
        // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{rlim_t(1) << 20, rlim_t(1) << 20};
        setrlimit(RLIMIT_FSIZE, &cap);
        bool ok = true;
        for (const char* name : {"big.pcx", "big.bmp", "big.tif"}) {
            const std::string path = PathOf(name);
            // Stays -1 if the save returns normally, so a save that wrongly succeeds under the
            // limit also makes ok false.
            int cause = -1;
            try {
                CImageFile().SaveImage(path, image, 0);
            } catch (const CFileException& e) {
                cause = e.m_cause;
            }
            ok = ok && cause == CFileException::diskFull && ReadBytes(path) == old;
        }
        // _exit skips exit handlers and static destructors, so the child can't run cleanup that
        // belongs to the parent. The count of 3 is the old files alone, without temporaries.
        _exit(ok && FileCount() == 3 ? 0 : 1);
    };
    for (const char* name : {"big.pcx", "big.bmp", "big.tif"})
        WriteBytes(PathOf(name), old);
    EXPECT_EXIT(saveWithLimit(), ::testing::ExitedWithCode(0), "");
    // Without the limit the same saves go through.
    for (const char* name : {"big.pcx", "big.bmp", "big.tif"}) {
        CImageFile().SaveImage(PathOf(name), image, 0);
        CRasterImage loaded;
        CImageFile().LoadImage(PathOf(name), loaded, 0);
        EXPECT_TRUE(PixelsMatch(loaded, 5, 0, 1000)) << name;
    }
}

TEST_F(ImageFileTest, SavesAreDeterministic)
{
    for (int bits : {1, 8, 24}) {
        CRasterImage image;
        // A width of 37 leaves unused bits at one bit per pixel and padding bytes in BMP rows, for
        // example 37 bytes padded to 40 at eight bits. Uninitialised padding would show up as a
        // difference between the two saves.
        image.AllocateTiles(37, 29, bits, 4, 0, 0);
        PaintRows(image, 9, 0, 29);
        for (const char* ext : {".pcx", ".bmp", ".tif", ".cvf"}) {
            std::vector<uint8_t> saved[2];
            for (int k = 0; k < 2; ++k) {
                const std::string path = PathOf(std::string("same") + std::to_string(k) + ext);
                CImageFile codec;
                // SaveImage refuses the tiled type, so .cvf files have to go through SaveCvf.
                if (GetImageFileType(path) == FILE_TYPE_CVF) {
                    codec.SaveCvf(path, image, CVF_SAVE_COPY);
                } else {
                    codec.SaveImage(path, image, 0);
                }
                saved[k] = ReadBytes(path);
            }
            EXPECT_FALSE(saved[0].empty());
            EXPECT_EQ(saved[0], saved[1]) << bits << " bits, " << ext;
        }
    }
}

TEST_F(ImageFileTest, ReusedCodecStartsEveryReadFresh)
{
    const std::string full = PathOf("full.cvf"), plain = PathOf("plain.cvf");
    {
        CRasterImage image;
        // This file carries what the plain one lacks: a palette that isn't the grey ramp, a repeat
        // mode, a mask entry and a usable thumbnail. Anything the codec fails to reset is then
        // visible after the second read.
        image.AllocateTiles(300, 300, 8, 4, 0, 0);
        image.m_pPalette[3].rgbRed = 9;
        image.m_nRepeatMode = 12;
        image.m_nMaskCount[0] = 1;
        image.m_maskList[0].resize(1);
        CImageFile codec;
        codec.SaveCvf(full, image, CVF_SAVE_COPY);
    }
    {
        CRasterImage image;
        image.AllocateTiles(30, 20, 24, 4, 0, 0);
        CImageFile codec;
        codec.SaveCvf(plain, image, CVF_SAVE_COPY);
    }
    std::vector<uint8_t> bytes = ReadBytes(plain);
    // The directory position is stored at byte 8, and its entries are 28 bytes long. The thumbnail
    // width patched next is at offset 12 of entry 3, that is dir + 96.
    const size_t dir = size_t(Get32(bytes, 8));
    Put32(bytes, dir + 3 * 28 + 12, 200); // thumbnail width out of range: no thumbnail shown
    Put32(bytes, dir + 24, 5);            // resolution as stored
    WriteBytes(plain, bytes);

    CImageFile dialog;
    dialog.ReadInfo(full, 0);
    ASSERT_TRUE(dialog.m_pPalette);
    EXPECT_EQ(dialog.m_info.m_nRepeatMode, 12);
    EXPECT_GT(dialog.m_nThumbnailBytes, 0);
    EXPECT_EQ(dialog.m_readMask[0].size(), 1u);
    // A refused read comes between the two good ones, so the next read has to start clean after a
    // failure as well.
    EXPECT_EQ(ThrownId([&] { dialog.ReadInfo(PathOf("missing.tiff"), 0); }), IDS_NOT_SUPPORT_FORMAT);
    dialog.ReadInfo(plain, 0);
    EXPECT_FALSE(dialog.m_pPalette);
    EXPECT_EQ(dialog.m_nThumbnailBytes, 0);
    EXPECT_FALSE(dialog.m_pThumbnail);
    EXPECT_EQ(dialog.m_info.m_nRepeatMode, 1);
    EXPECT_TRUE(dialog.m_readMask[0].empty());
    EXPECT_EQ(dialog.m_nWidth, 30);
    EXPECT_EQ(dialog.m_nBits, 24);
    // ReadInfo reports the stored 5 unchanged, unlike LoadImage, which replaces values outside its
    // range with 300.
    EXPECT_EQ(dialog.m_nResolution, 5);
}

TEST_F(ImageFileTest, EscDuringALoadKeepsTheRowsStoredSoFar)
{
    // Rows come in file order: top-down for PCX and TIFF, bottom-up for BMP.
    const struct {
        const char* name;
        int y0, y1;
    } cases[] = {{"esc.pcx", 0, 10}, {"esc.tif", 0, 10}, {"esc.bmp", 20, 30}};
    for (const auto& c : cases) {
        const std::string path = PathOf(c.name);
        {
            CRasterImage image;
            image.AllocateTiles(20, 30, 8, 4, 0, 0);
            PaintRows(image, 3, 0, 30);
            CImageFile().SaveImage(path, image, 0);
        }
        CRasterImage loaded;
        // Created after the save above, so that the save can't use up the queued keys.
        CRecordingHost host;
        // Nine harmless keys and then Esc stop the load at the tenth key, with ten rows stored.
        // For BMP the first ten rows in the file are the bottom ones, y = 20 to 29 of 30.
        host.keys.assign(9, 'A');
        host.keys.push_back(CRecordingHost::kEsc);
        CImageFile codec;
        EXPECT_EQ(ThrownId([&] { codec.LoadImage(path, loaded, 0); }), IDS_USER_BREAK) << c.name;
        EXPECT_EQ(host.ended, 1) << c.name << ": the progress display ends";
        ASSERT_EQ(loaded.GetWidth(), 20) << c.name;
        ASSERT_EQ(loaded.GetHeight(), 30) << c.name;
        EXPECT_TRUE(PixelsMatch(loaded, 3, c.y0, c.y1)) << c.name;
    }
}

// The resolution a file stores is taken when it lies from 10 to 10000 dots
// per inch, else 300, in every format; our writers store the image's own.
TEST_F(ImageFileTest, StoredResolutionIsClampedInEveryFormat)
{
    const struct {
        int type;
        const char* name;
    } formats[] = {{1, "dpi.pcx"}, {3, "dpi.bmp"}, {2, "dpi.tif"}};
    const struct {
        // The pairs stand on both sides of each limit: 9 and 10001 fall back to 300, while 10 and
        // 10000 are kept.
        int stored, loaded;
    } resolutions[] = {{5, 300}, {9, 300}, {10, 10}, {300, 300}, {720, 720}, {10000, 10000}, {10001, 300}};
    for (const auto& f : formats) {
        for (const auto& r : resolutions) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(r.stored));
            CRasterImage image;
            image.CreateBlank(20, 10, 8, 0xFFFFFF);
            image.m_nResolution = r.stored;
            const std::string path = PathOf(f.name);
            CImageFile().SaveImage(path, image, f.type);
            CRasterImage loaded;
            CImageFile().LoadImage(path, loaded, 0);
            EXPECT_EQ(loaded.m_nResolution, r.loaded);
            // The factor is inches per millimetre, so this is dots per metre rounded to the
            // nearest: 10 dpi gives 393.7 and so 394. The header must follow the replaced
            // resolution and not the stored one.
            EXPECT_EQ(loaded.m_pBitmapInfo->bmiHeader.biXPelsPerMeter,
                      int(r.loaded * 1000 * 0.03937007874015748 + 0.5));
        }
    }
}

} // namespace
} // namespace corvale::test
