// A job whose buffers the machine cannot hold is refused at its start with
// the out-of-memory message, before any port opens; legal head geometry can
// ask for gigabytes.
#include "driver/DeviceLink.h"
#include "driver/DriverSettings.h"
#include "driver/DriverUi.h"
#include "recording_ui.h"
#include "driver/PrintTask.h"
#include "driver/libraries/TaskGuard.h"
#include "driver/models/ModelProfile.h"
#include "platform/MemoryStatus.h"
#include "platform/StringTable.h"
#include "resources/driver/DriverStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvale {
namespace {

using testing::CRecordingUi;

class TaskMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(Language::English);
        SelectModel(kR920A);
        RegisterDriverStrings();
        SetDriverUi(&m_ui);
        m_links.openUsbDevice = [this]() -> std::unique_ptr<IUsbDeviceLink> {
            ++m_portsOpened;
            return nullptr;
        };
        m_links.openSerial = [this](const std::string&) -> std::unique_ptr<ISerialLine> {
            ++m_portsOpened;
            return nullptr;
        };
        SetPortLinks(&m_links);
    }
    void TearDown() override
    {
        SetMemoryStatusOverride(nullptr);
        SetPortLinks(nullptr);
        SetDriverUi(nullptr);
        UseLocaleLanguage();
        theDriverSettings = CDriverSettings();
    }

    std::vector<std::string> Start(int width, int height)
    {
        m_ui.shown.clear();
        m_portsOpened = 0;
        EXPECT_EQ(GuardedTask(
                      [&] {
                          thePrintTask.Start(width, height);
                          return 1;
                      },
                      0),
                  0);
        EXPECT_FALSE(thePrintTask.IsStarted());
        return m_ui.shown;
    }

    CRecordingUi m_ui;
    PortLinks m_links;
    int m_portsOpened = 0;
};

TEST_F(TaskMemoryTest, BuffersBeyondTheMemoryThereIsAreRefusedBeforeAnyPortOpens)
{
    MemoryStatus status;
    status.totalPhysical = uint64_t(16) << 30;
    status.availablePhysical = uint64_t(8) << 30;
    status.availablePageFile = uint64_t(12) << 30;
    SetMemoryStatusOverride(&status);

    // A group offset of 2^20 rows and a head 200000 columns out: four planes
    // of about 6.6 GB each.
    theDriverSettings = CDriverSettings();
    theDriverSettings.m_nHeadCounts = 2;
    theDriverSettings.m_nSysGroupY[0] = 1048576;
    theDriverSettings.m_nSysHeadX[11] = 200000;
    EXPECT_EQ(Start(2000, 100), std::vector<std::string>{"0\tOut of memory."});
    EXPECT_EQ(m_portsOpened, 0);

    // The same design with the default geometry fits: the job goes on to its
    // ports (none here).
    theDriverSettings = CDriverSettings();
    EXPECT_EQ(Start(2000, 100), std::vector<std::string>{"3\tOpen Comm Port Failed"});
    EXPECT_EQ(m_portsOpened, 2);

    // And the default geometry too is refused where hardly any memory is left.
    status.availablePhysical = uint64_t(4) << 20;
    SetMemoryStatusOverride(&status);
    EXPECT_EQ(Start(2000, 100), std::vector<std::string>{"0\tOut of memory."});
    EXPECT_EQ(m_portsOpened, 0);
}

} // namespace
} // namespace corvale
