// The System Setup and Image Information dialogs offscreen: the swap folders of an injected list,
// the linked memory fields driven by focus and Enter, Ok writing the profile only when every entry
// is valid, Cancel changing nothing, and the main frame applying the reserve at once.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/dialogs/ImageInfoDialog.h"
#include "app/dialogs/SystemSetupDialog.h"
#include "app_fixture.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/MemoryStatus.h"
#include "resources/app/AppCommands.h"

namespace corvale {
namespace {

constexpr uint64_t kMegabyte = uint64_t(1) << 20;

class SystemSetupDialogTest : public test::AppTest {
protected:
    QLineEdit* Edit(QDialog& dialog, int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }
    QComboBox* Disk(QDialog& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("ctl1428")); }
    QPushButton* Button(QDialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id));
    }
    // Types into an edit and leaves it with Tab, as a user would.
    void Type(QDialog& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
};

TEST_F(SystemSetupDialogTest, LinkedFieldsFoldersAndOk)
{
    WriteProfile("SystemSetUp", "TmpDisk", "/data/");
    CSystemSetupDialog dialog(nullptr, {"/srv/", "/", "/data/"}, 512 * kMegabyte);
    dialog.m_values.m_nFreeMem = 25;
    dialog.show();
    QApplication::processEvents();
    QComboBox* disk = Disk(dialog);
    ASSERT_EQ(disk->count(), 3);
    EXPECT_EQ(disk->itemText(0), "/");
    EXPECT_EQ(disk->itemText(2), "/srv/");
    EXPECT_EQ(disk->currentText(), "/data/");
    EXPECT_EQ(Edit(dialog, 1429)->text(), "513");
    EXPECT_TRUE(Edit(dialog, 1429)->isReadOnly());
    EXPECT_EQ(Edit(dialog, 1431)->text(), "25");
    EXPECT_EQ(Edit(dialog, 1430)->text(), "96");
    EXPECT_FALSE(Edit(dialog, 1436)->isVisibleTo(&dialog));

    const struct {
        int id;
        const char* typed;
        const char* free;
        const char* use;
    } steps[] = {{1431, "10", "20", "97"}, {1431, "400", "256", "51"}, {1430, "50", "256", "51"},
                 {1430, "99", "20", "97"}, {1431, "64", "64", "88"}};
    for (const auto& s : steps) {
        Type(dialog, s.id, QString::fromLatin1(s.typed));
        EXPECT_EQ(Edit(dialog, 1431)->text(), s.free) << s.typed;
        EXPECT_EQ(Edit(dialog, 1430)->text(), s.use) << s.typed;
    }
    // Enter in an edit moves the focus on and leaves the dialog open.
    Edit(dialog, 1431)->setFocus();
    QTest::keyClick(Edit(dialog, 1431), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(QApplication::focusWidget(), Edit(dialog, 1431));
    EXPECT_EQ(ReadProfile("SystemSetUp", "FreeMem"), "<none>");

    disk->setCurrentIndex(2);
    QTest::mouseClick(Button(dialog, 1432), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadProfile("SystemSetUp", "TmpDisk"), "/srv/");
    EXPECT_EQ(ReadProfile("SystemSetUp", "FreeMem"), "64");
    EXPECT_EQ(ReadProfile("SystemSetUp", "GrayscaleLevels"), "256");
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(SystemSetupDialogTest, BadEntriesWriteNothing)
{
    // A stored folder no longer in the list heads it, selected, and Ok keeps it.
    WriteProfile("SystemSetUp", "TmpDisk", "/gone/");
    WriteProfile("SystemSetUp", "GrayscaleLevels", "999");
    CSystemSetupDialog dialog(nullptr, {"/", "/data/"}, 512 * kMegabyte);
    dialog.m_values.m_nFreeMem = 25;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(Disk(dialog)->currentIndex(), 0);
    EXPECT_EQ(Disk(dialog)->currentText(), "/gone/");
    EXPECT_EQ(Disk(dialog)->count(), 3);
    // The stored count beyond the range is shown clamped.
    EXPECT_EQ(Edit(dialog, 1436)->text(), "256");

    // A count out of range: the range message, nothing written, the dialog open.
    Edit(dialog, 1436)->setText("100");
    QTest::mouseClick(Button(dialog, 1432), Qt::LeftButton);
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{"Please enter an integer between 128 and 256."});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ReadProfile("SystemSetUp", "FreeMem"), "<none>");
    EXPECT_EQ(ReadProfile("SystemSetUp", "GrayscaleLevels"), "999");

    // Not a number: the integer message.
    services.messages.clear();
    Edit(dialog, 1436)->setText("200");
    Edit(dialog, 1431)->setText("many");
    QTest::mouseClick(Button(dialog, 1432), Qt::LeftButton);
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_TRUE(dialog.isVisible());

    Edit(dialog, 1431)->setText("30");
    QTest::mouseClick(Button(dialog, 1432), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadProfile("SystemSetUp", "TmpDisk"), "/gone/");
    EXPECT_EQ(ReadProfile("SystemSetUp", "GrayscaleLevels"), "200");
}

TEST_F(SystemSetupDialogTest, FrameAppliesTheReserveOnOkOnly)
{
    const MemoryStatus status{512 * kMegabyte, 256 * kMegabyte, 512 * kMegabyte, 10};
    SetMemoryStatusOverride(&status);
    ASSERT_TRUE(StartProgram());
    theTileCache.SetReserve(40 * kMegabyte + 12345);
    for (bool ok : {false, true}) {
        services.onModal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<CSystemSetupDialog&>(d);
            dialog.show();
            QApplication::processEvents();
            EXPECT_EQ(Edit(dialog, 1431)->text(), "40");
            EXPECT_EQ(Edit(dialog, 1429)->text(), "513");
            // The list is the mounted file systems', headed by the swap folder in use when it is
            // none of them.
            std::vector<std::string> folders = LocalSwapFolders();
            const std::string stored = DefaultSwapFolder();
            if (std::find(folders.begin(), folders.end(), stored) == folders.end())
                folders.push_back(stored);
            EXPECT_EQ(size_t(Disk(dialog)->count()), folders.size());
            EXPECT_EQ(Disk(dialog)->currentText().toStdString(), stored);
            Type(dialog, 1431, "100");
            QTest::mouseClick(Button(dialog, ok ? 1432 : 2), Qt::LeftButton);
            return dialog.result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
        };
        Frame().Router().Execute(ID_SYSTEM_SETUP);
        if (!ok) {
            EXPECT_EQ(theTileCache.GetReserve(), 40 * kMegabyte + 12345);
            EXPECT_EQ(ReadProfile("SystemSetUp", "FreeMem"), "<none>");
        }
    }
    EXPECT_EQ(theTileCache.GetReserve(), 100 * kMegabyte);
    EXPECT_EQ(ReadProfile("SystemSetUp", "FreeMem"), "100");
    EXPECT_EQ(services.modalCount, 2);
    SetMemoryStatusOverride(nullptr);
}

TEST_F(SystemSetupDialogTest, ImageInformationOfTheActiveLayer)
{
    ASSERT_TRUE(StartProgram());
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(2480, 3508, 1, 0);
    theApp.m_pPendingImage = image.release();
    CMirelDoc* doc = theApp.CreateImageDocument();
    ASSERT_NE(doc, nullptr);
    doc->m_layers[0]->m_strName = "sheet";
    doc->m_layers[0]->m_nFileType = 2;
    QApplication::processEvents();
    std::vector<QString> texts;
    services.onModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<CImageInfoDialog&>(d);
        EXPECT_EQ(dialog.objectName(), "dlg242");
        for (int id : {1268, 1172, 1175, 1174})
            texts.push_back(dialog.Text(id));
        return int(IDOK);
    };
    Frame().Router().Execute(ID_IMAGE_INFO);
    EXPECT_EQ(texts, (std::vector<QString>{"File Name: sheet.tif", "Memory: 1062 (KB)", "Bit Count: 1 bit",
                                           "No Masking."}));
    // Without a layer the texts stay empty.
    CImageInfoDialog empty(nullptr, nullptr);
    EXPECT_EQ(empty.Text(1268), "");
}

} // namespace
} // namespace corvale
