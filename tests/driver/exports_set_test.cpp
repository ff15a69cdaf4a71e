// The exports as the program sees them: the export sets, the mode table, the
// getters' untouched buffers, and a library that really unloads, so that the
// next load reads the INI file afresh.
#include "library_fixture.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace corvale::testing {
namespace {

// Reads the dynamic symbol table through nm, leaving out symbols the library merely imports. Each
// line splits into address, type and name, and a line with fewer fields is skipped. If nm cannot
// be started the set is empty, which no expected set equals.
std::set<std::string> DefinedExports(const std::filesystem::path& library)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only " + library.string();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    ::pclose(pipe);
    return names;
}

// The 21 names common to both libraries. The twelve-head build adds QelGetModeOther, and the test
// builds add QelAttachHost.
const std::set<std::string> kFourHeadExports = {
    "QelGetModeCapacity", "QelGetModeSpec",  "QelGetMode",         "QelSetMode",         "QelSetMedia",
    "QelSetXComp",        "QelGetRes",       "QelDriverSetOption", "QelDriverSet",       "QelGetBidirection",
    "QelSetBidirection",  "QelGetOffset",    "QelSetOffset",       "QelGetPrinterWidth", "QelGetPaperWidth",
    "QelStartTask",       "QelCanWriteNext", "QelWriteOne",        "QelTaskFlush",       "QelCancelTask",
    "QelCommand"};

// Whether the file holds that text anywhere (a symbol looked up by name).
bool FileHolds(const std::filesystem::path& file, const std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

TEST(Exports, EachLibraryExportsItsQelFunctionsAndNothingElse)
{
    // Whole sets are compared, so an additional symbol fails the test just as a missing one does.
    // The set grows step by step: QelAttachHost may be inserted only after the shipped library has
    // been compared.
    std::set<std::string> twelve = kFourHeadExports;
    twelve.insert("QelGetModeOther");
    EXPECT_EQ(DefinedExports(ShippedLibraryPath("R920A")), twelve);
    EXPECT_EQ(DefinedExports(ShippedLibraryPath("QXR580")), kFourHeadExports);
    // A shipped library has no way in for a host's clock or printer: it neither
    // exports an entry for them nor looks one up in its host.
    for (const char* library : {"R920A", "QXR580"}) {
        // The raw bytes are searched because a name passed to dlsym is plain text in the file and
        // would not show among the exports.
        EXPECT_FALSE(FileHolds(ShippedLibraryPath(library), "QelAttachHost")) << library;
        EXPECT_FALSE(FileHolds(ShippedLibraryPath(library), "HostLinks")) << library;
    }
    // The builds for in-process tests add that one entry and nothing else.
    twelve.insert("QelAttachHost");
    std::set<std::string> four = kFourHeadExports;
    four.insert("QelAttachHost");
    EXPECT_EQ(DefinedExports(LibraryPath("R920A")), twelve);
    EXPECT_EQ(DefinedExports(LibraryPath("QXR580")), four);
}

TEST_F(LibraryTest, ModeTableAndGettersOfBothBuilds)
{
    ::setenv("LC_ALL", "C", 1);
    // These names serve both libraries except for mode 0, which the four-head one spells "Test
    // Mode". The longest have 12 characters, so the buffer below holds 13 with the terminator; the
    // short names need 8 + 1 = 9.
    const char* const twelveNames[7] = {"Test Mode",    "200 2   PASS", "200 4-2 PASS", "200 3   PASS",
                                        "200 6-3 PASS", "200 4   PASS", "400 DPI"};
    const char* const shortNames[7] = {"1   PASS", "2   PASS", "4-2 PASS", "3   PASS",
                                       "6-3 PASS", "4   PASS", "4-2 PASS"};
    // The twelve-head values are multiples of 185.24, such as 3 x 185.24 = 555.72 for mode 3. They
    // are compared exactly, so they stand as literals: a computed product could differ in its last
    // bit.
    const double twelveY[7] = {185.24, 370.48, 370.48, 555.72, 555.72, 740.96, 370.48};
    // Mode 6 is 392.95 and not 2 x 196.48 = 392.96, so it must not be derived from the others.
    const double fourY[7] = {196.48, 196.48, 196.48, 196.48, 196.48, 196.48, 392.95};
    for (const char* library : {"R920A", "QXR580"}) {
        SCOPED_TRACE(library);
        const bool four = std::string(library) == "QXR580";
        WriteIni(library, {});
        StartPrinter(four ? PrinterModel::FourHead : PrinterModel::TwelveHead);
        Load(library);
        EXPECT_EQ(m_library.GetModeCapacity(), 7);
        // The wrapper leaves this pointer null when the library lacks the export, which is why the
        // later calls to it are made only for the twelve-head build.
        EXPECT_EQ(m_library.GetModeOther == nullptr, four);
        for (int mode = 0; mode < 7; ++mode) {
            char name[13];
            m_library.GetModeSpec(mode, name);
            EXPECT_STREQ(name, four && mode == 0 ? "Test   Mode" : twelveNames[mode]);
            // GetRes takes no mode and answers for the current one, so the mode has to be set
            // first.
            m_library.SetMode(mode);
            double x = 0, y = 0;
            m_library.GetRes(&x, &y);
            EXPECT_EQ(x, mode == 6 ? 360.0 : 180.0);
            EXPECT_EQ(y, four ? fourY[mode] : twelveY[mode]);
            if (!four) {
                char shortName[9];
                int dpi = 0;
                m_library.GetModeOther(mode, &dpi, shortName);
                EXPECT_STREQ(shortName, shortNames[mode]);
                EXPECT_EQ(dpi, mode == 6 ? 400 : 200);
            }
        }
        // Outside the table nothing is written.
        char sentinel[16];
        std::memset(sentinel, 0x5A, sizeof sentinel);
        // 7 and -1 are the nearest indices outside the table's 0 to 6. All 16 bytes must keep the
        // fill value, so even a lone terminator would be noticed.
        m_library.GetModeSpec(7, sentinel);
        m_library.GetModeSpec(-1, sentinel);
        EXPECT_EQ(std::count(sentinel, sentinel + 16, 0x5A), 16);
        // SetMode stores 9 without complaint; GetRes then leaves both outputs alone. The two start
        // values differ, so a swapped write would show as well.
        m_library.SetMode(9);
        double x = -7.0, y = -8.0;
        m_library.GetRes(&x, &y);
        EXPECT_EQ(x, -7.0);
        EXPECT_EQ(y, -8.0);
        m_library.GetRes(nullptr, nullptr);
        // Null pointers are ignored.
        m_library.GetModeSpec(0, nullptr);
        if (!four)
            m_library.GetModeOther(0, nullptr, nullptr);
        // The stored mode is still 9: none of the getter calls above has put it back into range.
        EXPECT_EQ(m_library.GetMode(), 9);

        auto paperWidth = reinterpret_cast<int (*)(int*)>(::dlsym(m_library.handle, "QelGetPaperWidth"));
        auto printerWidth = reinterpret_cast<int (*)()>(::dlsym(m_library.handle, "QelGetPrinterWidth"));
        auto option = reinterpret_cast<int (*)(int)>(::dlsym(m_library.handle, "QelDriverSetOption"));
        int width = 0;
        // The width comes back through the pointer while the return value is 1, and a null pointer
        // still gets that 1.
        EXPECT_EQ(paperWidth(&width), 1);
        EXPECT_EQ(width, 1800);
        EXPECT_EQ(paperWidth(nullptr), 1);
        EXPECT_EQ(printerWidth(), 1800);
        EXPECT_EQ(option(3), 3);

        // Cancelling without a job answers 1 and sends nothing.
        EXPECT_EQ(m_library.CancelTask(), 1);
        // Nothing since the load, neither the getters nor SetMode nor the cancel, has reached the
        // printer.
        EXPECT_TRUE(m_printer->Firmware().Events().empty());
        EXPECT_TRUE(Messages().empty());
        m_library.Free();
    }
}

TEST_F(LibraryTest, AFreedLibraryIsGoneAndTheNextLoadReadsTheIni)
{
    for (const char* library : {"R920A", "QXR580"}) {
        SCOPED_TRACE(library);
        // Mode 5 and direction 1 are the values to find again after the second load; SetMode(3) in
        // between must not reach the file.
        WriteIni(library, {{"PrintMODE", 5}, {"BIDIRECTION", 1}});
        Load(library);
        EXPECT_EQ(m_library.GetMode(), 5);
        EXPECT_EQ(m_library.SetMode(3), 3);
        EXPECT_EQ(m_library.GetMode(), 3);
        // Media and feed compensation are saved at once; the mode is not.
        auto setMedia = reinterpret_cast<void (*)(int)>(::dlsym(m_library.handle, "QelSetMedia"));
        auto setXComp = reinterpret_cast<void (*)(int, int, int)>(::dlsym(m_library.handle, "QelSetXComp"));
        // 4 is stored, while 15 and -1 are ignored and leave it in place, so the file must end
        // with MediaNow=4.
        setMedia(4);
        setMedia(15);
        setMedia(-1);
        // Media 14 and index 6 are the last ones accepted; 15 and 7 lie just past the end. Each
        // call carries its own value, so the file shows which of them got through.
        setXComp(14, 6, 33);
        setXComp(15, 0, 44);
        setXComp(0, 7, 55);
        m_library.Free();
        // RTLD_NOLOAD loads nothing and returns a handle only if the library is still in memory,
        // so null proves that Free dropped the last reference. Otherwise the next load would reuse
        // the old state and not read the INI.
        EXPECT_EQ(::dlopen(LibraryPath(library).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

        std::ifstream in(m_folder / (std::string(library) + ".INI"));
        const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(ini.find("MediaNow=4"), std::string::npos);
        EXPECT_EQ(ini.find("MediaNow=-1"), std::string::npos);
        EXPECT_EQ(ini.find("MediaNow=15"), std::string::npos);
        EXPECT_NE(ini.find("[Media14]"), std::string::npos);
        EXPECT_NE(ini.find("XComp6=33"), std::string::npos);
        // The bare numbers are searched for, so a refused value is found under whatever section or
        // key it was written. The INI must therefore not contain 44 or 55 for any other reason.
        EXPECT_EQ(ini.find("44"), std::string::npos);
        EXPECT_EQ(ini.find("55"), std::string::npos);

        Load(library);
        // Back to 5 from the file, not the 3 set before the unload. Saving the media and the
        // compensation has also kept the existing entries intact.
        EXPECT_EQ(m_library.GetMode(), 5);
        auto bidirection = reinterpret_cast<int (*)()>(::dlsym(m_library.handle, "QelGetBidirection"));
        EXPECT_EQ(bidirection(), 1);
        m_library.Free();
    }
}

} // namespace
} // namespace corvale::testing
