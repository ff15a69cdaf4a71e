// The settings record against its INI file, for both builds.
#include "driver/DriverSettings.h"
#include "driver/models/ModelProfile.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvale {
namespace {

// Runs the settings record against real INI files in a temporary folder made for each test, which
// the profile code finds through CORVALE_PROFILE_DIR. A test selects a model, writes the file as
// raw text or through the save methods, loads a new record and compares. The selected model is
// shared by the process and decides the file name, so it must be selected before the file is
// written, loaded or read back. The helpers further down supply a comma-decimal locale and the key
// lists for checking the written order.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, so the path is built in a writable
        // string. An empty TMPDIR counts as unset.
        std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/drvset-XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        ::setenv("CORVALE_PROFILE_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        SelectModel(kR920A);
        ::unsetenv("CORVALE_PROFILE_DIR");
        // With an error code remove_all reports a failure instead of throwing, and a folder that
        // cannot be removed does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path IniFile() const { return m_dir / ActiveModel().iniFileName; }
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next load. Binary mode keeps CRLF as written, and opening replaces the old content.
    void WriteIni(const std::string& text) const { std::ofstream(IniFile(), std::ios::binary) << text; }
    std::string ReadIni() const
    {
        std::ifstream in(IniFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Loads in the order basic, then system, into a new record, so nothing carries over from an
    // earlier one in the test.
    static CDriverSettings Loaded()
    {
        CDriverSettings s;
        s.LoadBasic();
        s.LoadSystem();
        return s;
    }

    std::filesystem::path m_dir;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsOfEachBuild)
{
    // Filled with garbage first, so that every default must come from the loaders.
    auto scrambled = [] {
        CDriverSettings s;
        // None of the defaults checked below is -9, so a field that a loader skips keeps a value
        // that fails its check.
        s.m_nHeadCounts = s.m_nPrintMODE = s.m_nMediaNow = s.m_nBIDIRECTION = s.m_nPrintOffset = -9;
        s.m_nCOLORCUSED = s.m_nCOLORMUSED = s.m_nCOLORYUSED = s.m_nCOLORKUSED = -9;
        s.m_nComPORT = s.m_nINGOREPTX = s.m_nINGOREPTY = -9;
        s.m_nSysBiComp.fill(-9);
        s.m_nSysGroupY.fill(-9);
        s.m_nSysHeadX.fill(-9);
        s.m_nSysNozzleX.fill(-9);
        s.m_nSysNozzleY.fill(-9);
        s.m_nXComp.fill(-9);
        s.LoadBasic();
        s.LoadSystem();
        return s;
    };

    SelectModel(kR920A);
    CDriverSettings t = scrambled();
    EXPECT_EQ(t.m_nHeadCounts, 2);
    EXPECT_EQ(t.HeadsPerColour(), 3);
    EXPECT_EQ(t.m_nPrintMODE, 0);
    EXPECT_EQ(t.m_nMediaNow, 0);
    EXPECT_EQ(t.m_nBIDIRECTION, 0);
    EXPECT_EQ(t.m_nPrintOffset, 10);
    // The four flags are each 1 by default, which gives the sum of 4.
    EXPECT_EQ(t.m_nCOLORCUSED + t.m_nCOLORMUSED + t.m_nCOLORYUSED + t.m_nCOLORKUSED, 4);
    // 255.1 x i rounded to the nearest integer.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t.m_nSysHeadX[i], static_cast<int>(255.1 * i + 0.5)) << i;
    // 255.1 * 5 is 1275.5, the only one of the twelve positions that falls on a half, and it must
    // round up.
    EXPECT_EQ(t.m_nSysHeadX[5], 1276);
    for (int v : t.m_nSysBiComp)
        EXPECT_EQ(v, 0);
    for (int v : t.m_nSysGroupY)
        EXPECT_EQ(v, 0);
    for (int v : t.m_nXComp)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(t.m_nComPORT + t.m_nINGOREPTX + t.m_nINGOREPTY, 0);

    SelectModel(kQXR580);
    CDriverSettings f = scrambled();
    // This build has one head per colour whatever the head count field held before the load.
    EXPECT_EQ(f.HeadsPerColour(), 1);
    EXPECT_EQ(f.m_nPrintMODE, 0);
    EXPECT_EQ(f.m_nPrintOffset, 10);
    EXPECT_EQ(f.m_nSysNozzleX, (std::array<int, 4>{82, 332, 663, 995}));
    EXPECT_EQ(f.m_nSysNozzleY, (std::array<int, 4>{0, 0, 0, 0}));
    // Only the first four entries belong to this build's heads, so the rest are not checked.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(f.m_nSysBiComp[c], 0);
    EXPECT_EQ(f.m_nComPORT + f.m_nINGOREPTX + f.m_nINGOREPTY, 0);
    // Loading writes nothing.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "R920A.INI"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "QXR580.INI"));
}

TEST_F(SettingsTest, EachBuildReadsItsOwnFileAndKeys)
{
    SelectModel(kQXR580);
    // Key numbers start at 1 and array indexes at 0, so SysNozzle3Y is entry 2. SysHeadX1 is a key
    // of the other build, put here to show that it is ignored.
    WriteIni("[Parameters]\nSysNozzle1X=90\nSysNozzle3Y=-7\nSysBiComp4X=3\nSysHeadX1=55\nHeadCounts=0\n");
    CDriverSettings f = Loaded();
    EXPECT_EQ(f.m_nSysNozzleX[0], 90);
    EXPECT_EQ(f.m_nSysNozzleY[2], -7);
    EXPECT_EQ(f.m_nSysBiComp[3], 3);
    EXPECT_EQ(f.m_nSysHeadX[0], 0); // not a key of this build
    EXPECT_EQ(f.HeadsPerColour(), 1);

    SelectModel(kR920A);
    CDriverSettings t = Loaded(); // R920A.INI does not exist
    // The other build's file says HeadCounts=0, so the default of 2 shows that the file was not
    // shared.
    EXPECT_EQ(t.m_nHeadCounts, 2);
    EXPECT_EQ(t.m_nSysHeadX[0], 0);
}

TEST_F(SettingsTest, OutOfRangeCountsAndMediaLoadSafely)
{
    struct Case {
        const char* headCounts;
        int expectedHeadCounts;
        const char* media;
        int expectedMedia;
    };
    // Head counts outside 0 to 2 fall back to 2, and media outside 0 to 14 fall back to 0. An
    // empty value counts as missing, and 0x3 is read as hexadecimal.
    const Case cases[] = {
        {"7", 2, "15", 0}, {"-1", 2, "-1", 0}, {"0", 0, "14", 14}, {"1", 1, "0x3", 3}, {"", 2, "99999", 0}};
    for (const Case& c : cases) {
        WriteIni(std::string("[Parameters]\nHeadCounts=") + c.headCounts + "\nMediaNow=" + c.media + "\n");
        CDriverSettings s = Loaded();
        EXPECT_EQ(s.m_nHeadCounts, c.expectedHeadCounts) << c.headCounts;
        EXPECT_EQ(s.m_nMediaNow, c.expectedMedia) << c.media;
    }
}

TEST_F(SettingsTest, FeedCompensationTableHasAllKeysAndSingleKeyWrites)
{
    std::string text;
    for (int m = 0; m < 15; ++m) {
        text += "[Media" + std::to_string(m) + "]\n";
        // The section number is the medium and the key number the mode. Each pair gets its own
        // value, so swapped indexes show: mode 3 on medium 12 gives 300 + 12 - 700 = -388.
        for (int k = 0; k < 15; ++k)
            text += "XComp" + std::to_string(k) + "=" + std::to_string(100 * k + m - 700) + "\n";
    }
    WriteIni(text);
    CDriverSettings s = Loaded();
    for (int k = 0; k < 15; ++k)
        for (int m = 0; m < 15; ++m) {
            // The table is stored mode by mode with 15 media each, so mode 3 on medium 12 is entry
            // 3 * 15 + 12 = 57.
            ASSERT_EQ(s.m_nXComp[k * 15 + m], 100 * k + m - 700);
            ASSERT_EQ(s.XComp(k, m), 100 * k + m - 700);
        }
    // Indexes outside the table read as 0. Without the range check, mode 0 with medium 15 would
    // return the entry of mode 1, medium 0.
    EXPECT_EQ(s.XComp(0, 15), 0);
    EXPECT_EQ(s.XComp(-1, 0), 0);
    EXPECT_EQ(s.XComp(15, 0), 0);

    s.SetXComp(3, 12, -5);
    s.SaveXComp(3, 12);
    EXPECT_EQ(s.m_nXComp[3 * 15 + 12], -5);
    EXPECT_EQ(profile::GetString(IniFile(), "Media12", "XComp3", "?"), "-5");
    // Only modes 0 to 6 are ever written.
    const std::string before = ReadIni();
    // Mode 7 can be loaded but not saved, and medium 15 does not exist; both calls must leave the
    // file byte for byte the same.
    s.SaveXComp(7, 0);
    s.SaveXComp(0, 15);
    EXPECT_EQ(ReadIni(), before);
    // SaveSystem leaves the table alone.
    s.m_nXComp[0] = 4242;
    s.SaveSystem();
    // The file still holds the -700 written for mode 0 and medium 0, not the 4242 in memory. The
    // fallback 0 differs from both.
    EXPECT_EQ(profile::GetInt(IniFile(), "Media0", "XComp0", 0), -700);
}

TEST_F(SettingsTest, HandEditedFileSurvivesSaveSystem)
{
    // The sample mixes what a hand edit may bring: other letter case, spaces around the equals
    // sign, quotes, comments, an unknown key and another program's section.
    const std::string original = "; printer set up by the service engineer\r\n"
                                 "[parameters]\r\n"
                                 "  sysheadx1 = 12   \r\n"
                                 "SYSGROUPY2=\"4\"\r\n"
                                 "Unknown Key=keep me\r\n"
                                 "; note between keys\r\n"
                                 "IngorePtY = 1\r\n"
                                 "\r\n"
                                 "[Media3]\r\n"
                                 "xcomp2=-11\r\n"
                                 "[Other Tool]\r\n"
                                 "Anything=1,5\r\n";
    WriteIni(original);
    CDriverSettings s = Loaded();
    EXPECT_EQ(s.m_nSysHeadX[0], 12);
    EXPECT_EQ(s.m_nSysGroupY[1], 4);
    EXPECT_EQ(s.m_nINGOREPTY, 1);
    EXPECT_EQ(s.XComp(2, 3), -11);
    // SysHeadX2 is not in the file, so it takes its default even though its neighbour was read.
    EXPECT_EQ(s.m_nSysHeadX[1], 255);

    s.m_nSysHeadX[0] = 14;
    // SysBiComp12X is not in the file either, so saving must add this key as well as replace
    // existing ones.
    s.m_nSysBiComp[11] = -3;
    s.SaveSystem();
    const std::string after = ReadIni();
    for (const char* kept :
         {"; printer set up by the service engineer\r\n", "Unknown Key=keep me\r\n",
          "; note between keys\r\n", "[Media3]\r\nxcomp2=-11\r\n", "[Other Tool]\r\nAnything=1,5\r\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    // Every line keeps the file's own CRLF ending.
    for (size_t i = after.find('\n'); i != std::string::npos; i = after.find('\n', i + 1))
        ASSERT_EQ(after[i - 1], '\r') << i;
    // The hand-written key is replaced in place (keeping its spelling), not duplicated.
    std::string lower = after;
    // The cast matters because tolower is undefined for a negative char other than EOF.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(after.find("\nsysheadx1=14\r\n"), std::string::npos);
    // The first and the last match are the same only if the key does not occur twice. The leading
    // line break ties the match to the start of a line, and the equals sign keeps sysheadx10 from
    // matching.
    EXPECT_EQ(lower.find("\nsysheadx1="), lower.rfind("\nsysheadx1="));
    EXPECT_EQ(lower.find("\nsysgroupy2="), lower.rfind("\nsysgroupy2="));

    CDriverSettings again = Loaded();
    EXPECT_EQ(again.m_nSysHeadX[0], 14);
    EXPECT_EQ(again.m_nSysBiComp[11], -3);
    EXPECT_EQ(again.m_nSysGroupY, s.m_nSysGroupY);
    EXPECT_EQ(again.m_nSysHeadX, s.m_nSysHeadX);
    EXPECT_EQ(again.m_nINGOREPTY, 1);
    EXPECT_EQ(again.XComp(2, 3), -11);
}

TEST_F(SettingsTest, BasicKeysRoundTripAndMemoryOnlyValuesAreLost)
{
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        SelectModel(*model);
        CDriverSettings s = Loaded();
        s.m_nBIDIRECTION = 1;
        s.m_nPrintMODE = 6;
        s.m_nCOLORKUSED = 0;
        // Only a build with the head count key may save it; there 1 stands for two heads per
        // colour.
        s.m_nHeadCounts = model->hasHeadCounts ? 1 : 0;
        s.SaveBasic();
        CDriverSettings t = Loaded();
        EXPECT_EQ(t.m_nBIDIRECTION, 1);
        EXPECT_EQ(t.m_nPrintMODE, 6);
        EXPECT_EQ(t.m_nCOLORKUSED, 0);
        EXPECT_EQ(t.m_nCOLORYUSED, 1);
        EXPECT_EQ(t.HeadsPerColour(), model->hasHeadCounts ? 2 : 1);
        // The fallback text tells a key that was never written from one with an empty value.
        EXPECT_EQ(profile::GetString(IniFile(), "Parameters", "HeadCounts", "absent"),
                  model->hasHeadCounts ? "1" : "absent");
        t.m_nPrintOffset = 77; // never saved
        // The file holds the 10 that SaveBasic wrote from s. The change to 77 was made in t alone
        // and never saved, so a new load does not see it.
        CDriverSettings u = Loaded();
        EXPECT_EQ(u.m_nPrintOffset, 10);
    }
}

TEST_F(SettingsTest, FirstReadOfMediaNamesWritesTheFifteenKeys)
{
    WriteIni("[Media Name]\nMedia3=Silk 12mm\n");
    CDriverSettings s;
    // Names already in the file are kept. A missing one becomes its own key name, such as Media14,
    // and is written back.
    std::vector<std::string> names = s.LoadMediaNames();
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[3], "Silk 12mm");
    EXPECT_EQ(names[14], "Media14");
    std::vector<std::string> keys = profile::GetKeys(IniFile(), "Media Name");
    // Both lists are sorted as text, which puts Media10 before Media2, so the test does not depend
    // on the order of the keys in the file.
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected;
    for (int m = 0; m < 15; ++m)
        expected.push_back("Media" + std::to_string(m));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    for (int m = 0; m < 15; ++m) {
        const std::string key = "Media" + std::to_string(m);
        EXPECT_EQ(profile::GetString(IniFile(), "Media Name", key, ""), m == 3 ? "Silk 12mm" : key);
    }
}

TEST_F(SettingsTest, CurveFilesRoundTrip)
{
    CDriverSettings s;
    // The strings start non-empty, so the empty results must come from the loader.
    std::string viscosity = "x", voltage = "y";
    s.LoadCurveFiles(viscosity, voltage);
    EXPECT_EQ(viscosity, "");
    EXPECT_EQ(voltage, "");
    // The first path contains a space, which must survive the trip through the file.
    s.SaveCurveFiles("/home/op/curves/a b.ink", "/home/op/curves/head.crv");
    s.LoadCurveFiles(viscosity, voltage);
    EXPECT_EQ(viscosity, "/home/op/curves/a b.ink");
    EXPECT_EQ(voltage, "/home/op/curves/head.crv");
}

// A comma-decimal locale for LC_NUMERIC: an installed one, else one generated
// into the test's folder; empty when neither is possible.
std::string CommaDecimalLocale(const std::filesystem::path& dir)
{
    // A successful setlocale leaves the locale in force for the process, and the caller relies on
    // that.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            return name;
    }
    const std::filesystem::path locales = dir / "locales";
    std::filesystem::create_directories(locales);
    // The quotes keep a temporary path with spaces in one piece for the shell.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // The C library looks for generated locales under LOCPATH, so it must be set before this call;
    // it is taken back if the locale still does not load.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
        return "de_DE.UTF-8";
    ::unsetenv("LOCPATH");
    return "";
}

TEST_F(SettingsTest, EfValuesAndNumbersIgnoreACommaDecimalLocale)
{
    const std::string locale = CommaDecimalLocale(m_dir);
    if (locale.empty())
        GTEST_SKIP() << "no comma-decimal locale is installed or can be generated here";
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');

    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        SelectModel(*model);
        CDriverSettings s;
        std::vector<double> defaults = s.LoadEfValues();
        ASSERT_EQ(defaults.size(), static_cast<size_t>(model->headCount));
        for (double v : defaults)
            EXPECT_EQ(v, 1.0);

        // Values with two decimals show the separator: a locale-bound writer would store 0,57 for
        // head 1, and a locale-bound reader would stop at the point in 0.57 and return 0.
        std::vector<double> values;
        for (int h = 0; h < model->headCount; ++h)
            values.push_back(0.5 + 0.07 * h);
        // A whole number shows that two decimals are always written, as 1.00.
        values[0] = 1.0;
        s.SaveEfValues(values);
        EXPECT_EQ(profile::GetString(IniFile(), "efValues", "Head0", ""), "1.00");
        EXPECT_EQ(profile::GetString(IniFile(), "efValues", "Head1", ""), "0.57");
        std::vector<double> back = s.LoadEfValues();
        // The file keeps two decimals, so a value may come back changed by up to half a hundredth.
        for (int h = 0; h < model->headCount; ++h)
            EXPECT_NEAR(back[h], values[h], 0.005) << h;

        s.m_nPrintOffset = -1234;
        s.SaveBasic();
        EXPECT_EQ(profile::GetString(IniFile(), "Parameters", "PrintOffset", ""), "-1234");
    }
    // The locale belongs to the whole process, so later tests would otherwise run with the decimal
    // comma.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

// A FIFO in place of the INI file loads the defaults at once and stays a FIFO;
// the child's alarm turns a hang into a failure.
TEST_F(SettingsTest, FifoInPlaceOfTheIniFileLoadsTheDefaults)
{
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        SelectModel(*model);
        // Opening a FIFO for reading normally blocks until a writer opens it, and here no writer
        // ever does.
        ASSERT_EQ(::mkfifo(IniFile().c_str(), 0600), 0);
        // The load runs in a child process, so a hang or the alarm ends the child and not the test
        // run.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            CDriverSettings s;
            s.LoadBasic();
            s.LoadSystem();
            const std::vector<std::string> names = s.LoadMediaNames();
            std::string viscosity = "x", voltage = "y";
            s.LoadCurveFiles(viscosity, voltage);
            // The child cannot report through the test framework of its parent, so all its checks
            // shrink to one flag that becomes the exit code.
            const bool ok = s.m_nPrintOffset == CDriverSettings().m_nPrintOffset && names.size() == 15 &&
                            names[3] == "Media3" && viscosity.empty() && s.LoadEfValues().front() == 1.0;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An alarm kills the child by signal, so it has not exited normally. The exit code checked
        // next has a meaning only if it has.
        EXPECT_TRUE(WIFEXITED(status)) << model->iniFileName << ": the load hung on the FIFO";
        EXPECT_EQ(WEXITSTATUS(status), 0) << model->iniFileName;
        struct stat st {};
        // This looks at the path itself, so a regular file put in place of the FIFO, or a link to
        // one, would be noticed.
        ASSERT_EQ(::lstat(IniFile().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        std::filesystem::remove(IniFile());
    }
}

} // namespace
} // namespace corvale

namespace corvale {
namespace {

// The keys of a fresh file, in the order they were written.
std::vector<std::string> KeysInOrder(const std::string& text)
{
    std::vector<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Section headers and blank lines have no equals sign and drop out. The key is not
        // trimmed, so a stray space before the sign would fail the comparison.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            keys.push_back(line.substr(0, equals));
    }
    return keys;
}

// Counts from 1 as the file's keys do: SysBiComp with count 4 and suffix X gives SysBiComp1X to
// SysBiComp4X.
std::vector<std::string> Numbered(const std::string& word, int count, const std::string& suffix = "")
{
    std::vector<std::string> keys;
    for (int i = 1; i <= count; ++i)
        keys.push_back(word + std::to_string(i) + suffix);
    return keys;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(SettingsTest, SaveBasicAndSaveSystemWriteTheirKeysInTheLoadOrder)
{
    const std::vector<std::string> basic = {"PrintMODE",  "MediaNow",   "BIDIRECTION", "PrintOffset",
                                            "COLORCUSED", "COLORMUSED", "COLORYUSED",  "COLORKUSED"};
    const std::vector<std::string> tail = {"ComPORT", "INGOREPTX", "INGOREPTY"};
    struct Case {
        const CModelProfile* model;
        std::vector<std::string> basic, system;
    };
    // The first nozzle column has an X key but no Y key, so the four-head build writes 7 + 4 + 3 =
    // 14 system keys, against 4 + 12 + 12 + 3 = 31 for the other.
    const Case cases[] = {
        {&kR920A, Join({{"HeadCounts"}, basic}),
         Join({Numbered("SysGroupY", 4), Numbered("SysHeadX", 12), Numbered("SysBiComp", 12, "X"), tail})},
        {&kQXR580, basic,
         Join({{"SysNozzle1X", "SysNozzle2X", "SysNozzle2Y", "SysNozzle3X", "SysNozzle3Y", "SysNozzle4X",
                "SysNozzle4Y"},
               Numbered("SysBiComp", 4, "X"),
               tail})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model->libraryName);
        SelectModel(*c.model);
        // Existing keys are replaced where they stand, so only a fresh file shows the order in
        // which they are written.
        std::filesystem::remove(IniFile());
        CDriverSettings s;
        s.SaveBasic();
        EXPECT_EQ(KeysInOrder(ReadIni()), c.basic);
        // Removed again so that the list below holds the keys of SaveSystem alone; any extra key
        // would fail the comparison.
        std::filesystem::remove(IniFile());
        s.SaveSystem();
        EXPECT_EQ(KeysInOrder(ReadIni()), c.system);
    }
}

} // namespace
} // namespace corvale
