// A host without a QApplication: QelDriverSet can show no dialog, so it
// changes and writes nothing, and the library still unloads.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

TEST_F(LibraryTest, DriverSetWithoutAQtApplicationChangesNothing)
{
    for (const char* library : {"R920A", "QXR580"}) {
        SCOPED_TRACE(library);
        WriteIni(library, {{"PrintMODE", 4}});
        const auto ini = m_folder / (std::string(library) + ".INI");
        const auto written = std::filesystem::last_write_time(ini);
        Load(library);
        auto set = reinterpret_cast<void (*)()>(::dlsym(m_library.handle, "QelDriverSet"));
        ASSERT_NE(set, nullptr);
        m_library.SetMode(2);
        set();
        EXPECT_EQ(m_library.GetMode(), 2);
        EXPECT_EQ(std::filesystem::last_write_time(ini), written);
        EXPECT_TRUE(Messages().empty());
        m_library.Free();
        EXPECT_EQ(::dlopen(LibraryPath(library).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        EXPECT_EQ(::dlopen(ShippedLibraryPath(library).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

} // namespace
} // namespace corvale::testing
