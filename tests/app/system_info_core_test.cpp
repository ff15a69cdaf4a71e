// The System Setup dialog's values (memory kept free and system use following each other, the
// profile section, the swap folders of a mount table) and the Image Information texts of a layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/dialogs/ImageInfo.h"
#include "app/dialogs/SystemSetup.h"
#include "engine/RasterImage.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {
namespace {

// Checks the values behind two dialogs without opening either. CSystemSetup is built from a memory
// size and a profile path, its fields are set as a user would enter them, and its focus handlers
// or Write are then called directly. The fixture gives each of its tests a fresh temporary folder,
// so a profile exists only once a test has written it. The mount table and layer tests need no
// files: they pass in a string or an image and compare the texts that come back.
class SystemSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the folder's final
        // name over the X characters.
        char pattern[] = "/tmp/corvale-setup-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        profile = root / "Corvale.INI";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root, profile;
};

// 64-bit, so that products such as 512 * kMegabyte are computed in 64 bits.
constexpr uint64_t kMegabyte = uint64_t(1) << 20;

TEST_F(SystemSetupTest, FreeMemoryAndSystemUseFollowEachOther)
{
    // 512 MB of physical memory: 513 in the dialog.
    struct Case {
        bool systemUseEdited;
        // Goes into the system use field or the free memory field, as systemUseEdited says.
        int32_t entered;
        int32_t wantFree, wantUse;
    };
    // Free memory is held between 20 and half of the 513, which is 256. Keeping 25 leaves 488 of
    // 513, or 95.1 percent, expected as 96. An entered use of 96 does not survive: the remaining 4
    // percent is 20.52, so 20 is kept, and that in turn gives 97.
    const Case cases[] = {
        {false, 25, 25, 96}, {false, 10, 20, 97},   {false, 400, 256, 51}, {true, 50, 256, 51},
        {true, 96, 20, 97},  {true, 99, 20, 97},    {true, 0, 256, 51},    {false, -5, 20, 97},
        {true, 200, 20, 97}, {false, 256, 256, 51},
    };
    for (const Case& c : cases) {
        CSystemSetup setup(512 * kMegabyte, profile);
        EXPECT_EQ(setup.m_nPhysicalMem, 513);
        setup.m_nFreeMem = 25;
        // Derives the system use from the free memory, so m_nFreeMem has to be set before this
        // call.
        setup.OnInitDialog();
        EXPECT_EQ(setup.m_nSystemUse, 96);
        if (c.systemUseEdited) {
            setup.m_nSystemUse = c.entered;
            setup.OnKillFocusSystemUse();
        } else {
            setup.m_nFreeMem = c.entered;
            setup.OnKillFocusFreeMem();
        }
        // Both fields are checked whichever was edited, since a handler also corrects the value
        // that was entered.
        EXPECT_EQ(setup.m_nFreeMem, c.wantFree) << c.systemUseEdited << " " << c.entered;
        EXPECT_EQ(setup.m_nSystemUse, c.wantUse) << c.systemUseEdited << " " << c.entered;
    }
    // Figures past int's range stay within it.
    CSystemSetup large(uint64_t(1) << 50, profile);
    // 2^50 bytes are 2^30 megabytes, about 1.07 thousand million, so this entry exceeds the whole
    // memory and is cut to half. Even that half times 100 no longer fits in 32 bits.
    large.m_nFreeMem = 2000000000;
    large.OnKillFocusFreeMem();
    EXPECT_EQ(large.m_nFreeMem, large.m_nPhysicalMem / 2);
    EXPECT_EQ(large.m_nSystemUse, 51);
}

TEST_F(SystemSetupTest, ProfileSection)
{
    // Set before the constructor runs: with no TmpDisk stored, the folder is taken from TMPDIR and
    // gains a closing slash.
    setenv("TMPDIR", "/data/swap", 1);
    CSystemSetup fresh(512 * kMegabyte, profile);
    EXPECT_EQ(fresh.m_strTmpDisk, "/data/swap/");
    EXPECT_EQ(fresh.m_nGrayscaleLevels, 256);
    EXPECT_EQ(fresh.m_nFreeMem, 0);

    // Stored grey levels outside 128 to 256 are clamped as they are read.
    const std::pair<const char*, int> levels[] = {{"100", 128}, {"300", 256}, {"200", 200}, {"-7", 128}};
    for (const auto& [stored, read] : levels) {
        // Before the :: the name profile means the namespace; as an argument it is the fixture's
        // path.
        ASSERT_TRUE(profile::WriteString(profile, "SystemSetUp", "GrayscaleLevels", stored));
        EXPECT_EQ(CSystemSetup(512 * kMegabyte, profile).m_nGrayscaleLevels, read) << stored;
    }

    CSystemSetup setup(512 * kMegabyte, profile);
    setup.m_strTmpDisk = "/srv/";
    setup.m_nFreeMem = 64;
    setup.m_nGrayscaleLevels = 130;
    EXPECT_TRUE(setup.GrayscaleLevelsValid());
    ASSERT_TRUE(setup.Write(profile));
    EXPECT_EQ(profile::GetString(profile, "SystemSetUp", "TmpDisk", ""), "/srv/");
    EXPECT_EQ(profile::GetInt(profile, "SystemSetUp", "FreeMem", 0), 64);
    EXPECT_EQ(profile::GetInt(profile, "SystemSetUp", "GrayscaleLevels", 0), 130);
    const CSystemSetup again(512 * kMegabyte, profile);
    // TMPDIR still names /data/swap, so this also shows that a stored folder wins over the
    // environment.
    EXPECT_EQ(again.m_strTmpDisk, "/srv/");
    // 127 and 257 lie just outside the range. They are assigned straight to the field, past the
    // clamping done on reading, so the check itself has to refuse them.
    for (int bad : {127, 257, 0}) {
        setup.m_nGrayscaleLevels = bad;
        EXPECT_FALSE(setup.GrayscaleLevelsValid()) << bad;
    }
}

TEST(SwapFolders, WritableLocalFileSystemsOfAMountTable)
{
    const std::string table = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw,nosuid 0 0\n"
                              "tmpfs /tmp tmpfs rw,nosuid 0 0\n"
                              "/dev/sdb1 /data xfs rw,noatime 0 0\n"
                              "/dev/sdc1 /media/cd iso9660 ro 0 0\n"
                              "/dev/sdd1 /backup ext4 ro,relatime 0 0\n"
                              "server:/export /net nfs4 rw,vers=4 0 0\n"
                              "/dev/sde1 /mnt/my\\040disk ext4 rw 0 0\n"
                              "/dev/sdb1 /data xfs rw,noatime 0 0\n"
                              "overlay /var/lib/x overlay rw,lowerdir=a 0 0\n"
                              "broken line\n"
                              "\n"
                              "/dev/sdf1 /srv/ btrfs rw 0 0\n";
    // Sorted, not in table order: /srv/ comes before /var/lib/x/. /data is mounted twice but
    // listed once, \040 becomes a space, and a closing slash is added only where there is none.
    // The proc, tmpfs, network and read-only entries and the malformed lines drop out.
    const std::vector<std::string> want = {"/", "/data/", "/mnt/my disk/", "/srv/", "/var/lib/x/"};
    EXPECT_EQ(LocalSwapFolders(table), want);
    EXPECT_TRUE(LocalSwapFolders("").empty());
}

TEST(ImageInfo, TextsOfALayer)
{
    RegisterAppStrings();
    RegisterEngineStrings();
    SetLanguage(Language::English);
    // The repeat line's expected text is itself built with LoadString, so a missing mode name
    // would be empty on both sides and go unnoticed without this check.
    ASSERT_FALSE(LoadString(57371 + 2).empty());
    EXPECT_TRUE(ImageInfoTexts(nullptr).empty());
    struct Case {
        int width, height, bits, resolution, fileType, separationKind, repeatMode;
        bool masked;
        std::vector<std::string> texts; // in the order of kImageInfoControls
    };
    // At 300 DPI, 2480 pixels are 8.2667 inches, or 209.973 mm. One bit per pixel makes 310 bytes
    // a row, times 3508 rows 1087480 bytes, shown as 1062 KB. The second image has 9.6 thousand
    // million bits, more than 32 bits can count. A resolution of 0 must give zero sizes. The empty
    // seventh text is a placeholder for the repeat line.
    const Case cases[] = {
        {2480, 3508, 1, 300, 1, 0, 1, false,
         {"File Name: sheet.pcx", "Not Separated.", "Resolution: 300 (DPI)", "Bit Count: 1 bit",
          "Size: \t2480 x 3508 (pixel), \n\t209.973 x 297.011 (mm), \n\t8.2667 x 11.6933 (Inch)",
          "Memory: 1062 (KB)", "", "No Masking."}},
        {20000, 20000, 24, 200, 2, 2, 2, true,
         {"File Name: sheet.tif", "Separated: 6 colors.", "Resolution: 200 (DPI)", "Bit Count: 24 bits",
          "Size: \t20000 x 20000 (pixel), \n\t2540.000 x 2540.000 (mm), \n\t100.0000 x 100.0000 (Inch)",
          "Memory: 1171875 (KB)", "", "Masking."}},
        {100, 50, 8, 0, 9, 3, 0, false,
         {"File Name: sheet", "Not Separated.", "Resolution: 0 (DPI)", "Bit Count: 8 bits",
          "Size: \t100 x 50 (pixel), \n\t0.000 x 0.000 (mm), \n\t0.0000 x 0.0000 (Inch)", "Memory: 5 (KB)", "",
          "No Masking."}},
    };
    for (const Case& c : cases) {
        CRasterImage image;
        image.CreateBlank(c.width, c.height, uint16_t(c.bits), 0);
        image.m_strName = "sheet";
        // The same in all cases, while the expected names end in .pcx, .tif or nothing: the ending
        // follows m_nFileType, not this field.
        image.m_strExtension = ".PCX";
        image.m_nResolution = c.resolution;
        image.m_nFileType = c.fileType;
        image.m_nSeparationKind = c.separationKind;
        // Set in all cases, but the count may appear only for separation kind 2.
        image.m_nSeparatedCount = 6;
        image.m_nRepeatMode = c.repeatMode;
        image.m_nRepeatShiftNum = 1;
        image.m_nRepeatShiftDen = 3;
        if (c.masked)
            image.m_maskList[1].resize(1);
        const auto texts = ImageInfoTexts(&image);
        // Stops the test on a different count, since the loop uses one index for both lists.
        ASSERT_EQ(texts.size(), std::size(kImageInfoControls));
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].first, kImageInfoControls[i]);
            // The repeat line: its prefix, the mode's name, and the shift of modes 1 and 2.
            if (texts[i].first == 1173) {
                std::string want = "RepeatMode: " + LoadString(57371 + c.repeatMode);
                if (c.repeatMode == 1 || c.repeatMode == 2)
                    want += "(1/3)";
                EXPECT_EQ(texts[i].second, want);
                continue;
            }
            EXPECT_EQ(texts[i].second, c.texts[i]) << c.width << " control " << texts[i].first;
        }
    }
}

} // namespace
} // namespace corvale
