// The fixture of the program's tests. Each test gets its own profile folder
// (CORVALE_PROFILE_DIR), configuration folder (XDG_CONFIG_HOME) and swap
// folder (TMPDIR) below a fresh temporary folder, the recording services in
// place of message boxes and file choosers, English texts, and the one
// QApplication of the test program (offscreen: CTest sets QT_QPA_PLATFORM).
//
// Writing a test of the program:
//   class MyTest : public AppTest {};
//   TEST_F(MyTest, Something) {
//       WriteProfile("PenColor", "Fr", "300");     // before the start, if needed
//       ASSERT_TRUE(StartProgram());               // theApp.InitInstance()
//       Frame().Router().Execute(ID_...);          // or QTest key/mouse events on widgets
//       EXPECT_EQ(services.MessageTexts(), ...);   // what the user was told
//       StopProgram();                             // close, exit, write the profile as at exit
//   }
// Drive widgets with QTest (keyClick, mouseClick) on the real widgets; find
// them by object name (a control id becomes "ctl<id>", a dialog "dlg<id>").
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "app/AppServices.h"
#include "app/CorvaleApplication.h"
#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/QtEngineHost.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "recording_services.h"

namespace corvale::test {

// The test program's application, the program's own class, made on first use.
inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "corvale_app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new CCorvaleApplication(argc, argv);
    }();
    return *application;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        char pattern[] = "/tmp/corvale-app-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        profileDir = root / "profile";
        std::filesystem::create_directories(profileDir);
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "swap");
        setenv("CORVALE_PROFILE_DIR", profileDir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("TMPDIR", (root / "swap").c_str(), 1);
        SetLanguage(Language::English);
        SetServices(&services);
        host = std::make_unique<CQtEngineHost>();
        host->Install();
    }

    void TearDown() override
    {
        StopProgram();
        host.reset();
        SetServices(nullptr);
        UseLocaleLanguage();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    // theApp's start-up with these arguments; the frame is shown (offscreen).
    bool StartProgram(std::vector<std::string> arguments = {})
    {
        theApp.SetCommandLine(std::move(arguments));
        const bool started = theApp.InitInstance();
        QApplication::processEvents();
        return started;
    }

    // What the end of a run does: close the main window (bar state, documents),
    // end the instance, and the application object's writes at process exit.
    void StopProgram()
    {
        if (CMainFrame* frame = theApp.m_pMainWnd) {
            frame->close();
            delete frame;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (host)
            host->SetStatusBar(nullptr);
        exitStatus = theApp.ExitInstance();
        theApp.WritePenColors();
    }

    // A new document of these layers (layer 0 active), its frame and view made; null on failure.
    CMirelDoc* OpenLayers(std::vector<std::unique_ptr<CRasterImage>> layers)
    {
        theApp.m_pPendingImage = layers[0].release();
        CMirelDoc* doc = theApp.CreateImageDocument();
        EXPECT_NE(doc, nullptr);
        for (size_t i = 1; doc && i < layers.size(); ++i)
            doc->AddLayer(layers[i].release(), false);
        QApplication::processEvents();
        return doc;
    }

    CMainFrame& Frame()
    {
        EXPECT_NE(theApp.m_pMainWnd, nullptr);
        return *theApp.m_pMainWnd;
    }

    std::filesystem::path Profile() const { return profileDir / "Corvale.INI"; }
    void WriteProfile(const std::string& section, const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(profile::WriteString(Profile(), section, key, value));
    }
    std::string ReadProfile(const std::string& section, const std::string& key)
    {
        return profile::GetString(Profile(), section, key, "<none>");
    }

    std::filesystem::path root;
    std::filesystem::path profileDir;
    RecordingServices services;
    std::unique_ptr<CQtEngineHost> host;
    int exitStatus = 0;
};

} // namespace corvale::test
