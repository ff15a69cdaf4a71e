// The image file dialog and the Browse dialog, driven through their widgets
// offscreen: the listing, the name kept in step with the type, the preview's
// pixels, the Browse list and its choice, and the replace question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/AppServices.h"
#include "app/QtServices.h"
#include "app/dialogs/BrowseDialog.h"
#include "app/dialogs/MyFileDialog.h"
#include "app_fixture.h"
#include "design_files.h"
#include "recording_services.h"

namespace corvale::test {
namespace {

// Runs the image file dialog and its Browse dialog on small image files, sending mouse and key
// events to widgets found by object name, then checks lists, texts, pixels and results. The
// fixture installs a recording service that collects messages and answers them, and that hands a
// nested dialog to onDialog. A test therefore sets onDialog before the click that opens one. The
// thumbnail cache is shared between the dialogs and the tests, so expected positions can be worked
// out from the thumbnail's own size.
class FileDialog : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        TestApplication();
        SetServices(&m_services);
        // A nested dialog is shown and handed to the test, which closes it.
        m_services.onModal = [this](QDialog& dialog) {
            // The dialog is shown without an event loop of its own, so the handler runs within the
            // click that opened it and its result is ready when that click returns.
            dialog.show();
            // Clicks and grabs need a window that is laid out and exposed, so the handler waits
            // for that.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            onDialog(dialog);
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        };
    }
    void TearDown() override
    {
        // The service is a member of the fixture, so its pointer is withdrawn before the fixture
        // is destroyed.
        SetServices(nullptr);
        DesignTest::TearDown();
    }
    // The colour has red in its high byte: 0xFF0000 is expected to show as red in the Browse test.
    // Every row is filled over its whole width, so any pixel of the picture can be compared with
    // it.
    void WriteSolid(const std::string& name, int width, int height, uint32_t bgr)
    {
        CRasterImage image;
        image.CreateBlank(width, height, 24, 0xFFFFFF);
        for (int y = 0; y < height; ++y) {
            image.FillRowSpan(bgr, y, 0, width);
        }
        CImageFile codec;
        codec.SaveImage(At(name), image, FILE_TYPE_NONE);
    }
    // The filter index is left at its default, which the tests expect to act as the first filter,
    // PCX. Opening demands an existing file, while saving asks before it replaces one.
    FileDialogRequest Request(bool open)
    {
        FileDialogRequest request;
        request.bOpen = open;
        request.filters = {{"PCX Files (*.pcx)", "*.pcx"},
                           {"BMP Files (*.bmp)", "*.bmp"},
                           {"TIFF Files (*.tif)", "*.tif"},
                           {"All Type", "*.pcx;*.bmp;*.tif"}};
        request.initialFolder = Dir();
        request.flags = open ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        request.nTemplate = CMyFileDialog::kTemplate;
        return request;
    }
    template <class T> static T* Find(QWidget& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        // An ASSERT cannot be used in a function that returns a value, so a missing widget is
        // recorded here and null is returned.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static std::vector<std::string> Items(QListWidget& list)
    {
        std::vector<std::string> items;
        for (int i = 0; i < list.count(); ++i) {
            items.push_back(list.item(i)->text().toStdString());
        }
        return items;
    }
    static void ClickItem(QListWidget& list, const QString& text, bool twice = false)
    {
        QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // visualItemRect gives viewport coordinates, which is why the events go to the viewport
        // and not to the list itself.
        const QPoint at = list.visualItemRect(found.front()).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        // By hand, a double click comes after a first click, so the item is already selected when
        // it is activated.
        if (twice) {
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        }
    }
    // Dropping the alpha byte lets an opaque 0xFF0A141E compare equal to 0x0A141E.
    static QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

    CThumbnailCache m_cache;
    RecordingServices m_services;
    std::function<void(QDialog&)> onDialog = [](QDialog& d) { d.reject(); };
};

TEST_F(FileDialog, ListsTheFolderAndKeepsTheNameInStepWithTheType)
{
    WriteSolid("rose.bmp", 60, 40, 0x102030);
    // The capital extension must still fit "*.pcx", and the capital T must still sort after
    // "aster.pcx". The text file below fits none of the filters and should not appear in any
    // listing.
    WriteSolid("Tulip.PCX", 60, 40, 0x102030);
    WriteSolid("aster.pcx", 60, 40, 0x102030);
    WriteFileBytes(At("notes.txt"), "x");
    std::filesystem::create_directory(At("older"));
    const auto cwd = std::filesystem::current_path();

    CMyFileDialog dialog(Request(true));
    dialog.SetThumbnailCache(m_cache);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = Find<QListWidget>(dialog, "ctl1120");
    auto* name = Find<QLineEdit>(dialog, "ctl1152");
    auto* type = Find<QComboBox>(dialog, "ctl1136");
    // Folders come before files, whatever the type.
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"older", "aster.pcx", "Tulip.PCX"}));

    // Another type by the keyboard: the list follows, the name is forced.
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"older", "rose.bmp"}));
    ClickItem(*list, "rose.bmp");
    EXPECT_EQ(name->text(), "rose.bmp");
    QTest::keyClick(type, Qt::Key_Up);
    // The extension is forced even though no rose.pcx exists in the folder.
    EXPECT_EQ(name->text(), "rose.pcx");
    QTest::keyClick(type, Qt::Key_End); // All Type: the name stays
    EXPECT_EQ(name->text(), "rose.pcx");
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"older", "aster.pcx", "rose.bmp", "Tulip.PCX"}));

    // Into a folder and back: the dialog's folder, never the process's.
    ClickItem(*list, "older", true);
    // The state keeps its folder with a closing slash, so the expected text adds one.
    EXPECT_EQ(dialog.State().m_strFolder, At("older") + "/");
    EXPECT_TRUE(Items(*list).empty());
    QTest::mouseClick(Find<QPushButton>(dialog, "up"), Qt::LeftButton);
    EXPECT_EQ(dialog.State().m_strFolder, Dir());
    EXPECT_EQ(std::filesystem::current_path(), cwd);

    // Enter in the folder box, with a file's name in the name box, only goes there.
    ClickItem(*list, "aster.pcx");
    auto* folder = Find<QLineEdit>(dialog, "ctl1137");
    folder->setFocus();
    folder->setText(QString::fromStdString(At("older")));
    // Enter in a Qt dialog normally presses its default button. With "aster.pcx" in the name box
    // that could accept the dialog, so the checks below make sure it is still open.
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_EQ(dialog.State().m_strFolder, At("older") + "/");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Back to the first folder, because the next step needs "Tulip.PCX" in the list.
    QTest::mouseClick(Find<QPushButton>(dialog, "up"), Qt::LeftButton);

    // A double click on a file opens it.
    ClickItem(*list, "Tulip.PCX", true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathName(), At("Tulip.PCX"));
    EXPECT_TRUE(m_services.messages.empty());
}

TEST_F(FileDialog, PreviewShowsTheThumbnailAndInformationOfTheSelectedFile)
{
    WriteSolid("wide.pcx", 300, 150, 0x0A141E);
    WriteFileBytes(At("broken.pcx"), std::string(400, '\x0A'));
    // This picture is written by Pillow, so it is readable but carries no stored thumbnail. The
    // command returns 0 only if Python and Pillow are both available.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB',(30,20),(1,2,3)).save('" +
                           At("other.pcx") + "')\"")
                              .c_str()),
              0)
        << "Pillow is needed";

    CMyFileDialog dialog(Request(true));
    dialog.SetThumbnailCache(m_cache);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = Find<QListWidget>(dialog, "ctl1120");
    auto* info = Find<QLabel>(dialog, "ctl1008");
    QWidget* preview = dialog.findChild<QWidget*>("preview");
    ASSERT_NE(preview, nullptr);
    // The centring and the pixel grid below rely on this size of 120 by 120.
    EXPECT_EQ(preview->geometry(), QRect(30, 250, 120, 120));

    ClickItem(*list, "wide.pcx");
    EXPECT_EQ(info->text(), "300 X 150 24 bit");
    auto thumb = m_cache.Get(At("wide.pcx"));
    ASSERT_TRUE(thumb->HasThumbnail());
    // Half of the spare room lies on each side: a thumbnail of 120 by 60 would give left 0 and top
    // 30.
    const int left = (120 - thumb->nThumbWidth) / 2, top = (120 - thumb->nThumbHeight) / 2;
    QImage shot = preview->grab().toImage();
    // Red 0x0A, green 0x14, blue 0x1E inside the centred thumbnail, grey around it.
    EXPECT_EQ(Pixel(shot, left, top), 0x0A141Eu);
    EXPECT_EQ(Pixel(shot, left + thumb->nThumbWidth - 1, top + thumb->nThumbHeight - 1), 0x0A141Eu);
    // With no margin on a side there is no grey pixel to read there, and the coordinate would be
    // -1.
    if (left > 0) {
        EXPECT_EQ(Pixel(shot, left - 1, 60), 0xBCBCBCu);
    }
    if (top > 0) {
        EXPECT_EQ(Pixel(shot, 60, top - 1), 0xBCBCBCu);
    }

    // Without a thumbnail: only the information line; unreadable: nothing.
    for (const char* name : {"other.pcx", "broken.pcx"}) {
        ClickItem(*list, name);
        shot = preview->grab().toImage();
        // Every seventh pixel from 0 to 119 is sampled, 18 in each direction, so a leftover block
        // of 7 by 7 pixels or more cannot slip through. The first pass follows "wide.pcx", whose
        // thumbnail must be gone.
        bool grey = true;
        for (int y = 0; y < 120; y += 7) {
            for (int x = 0; x < 120; x += 7) {
                grey = grey && Pixel(shot, x, y) == 0xBCBCBCu;
            }
        }
        EXPECT_TRUE(grey) << name;
        EXPECT_EQ(info->text().toStdString(), std::string(name) == "other.pcx" ? "30 X 20 24 bit" : "") << name;
    }

    // A click on the preview puts the name into the box; a double click opens it.
    ClickItem(*list, "wide.pcx");
    auto* nameBox = Find<QLineEdit>(dialog, "ctl1152");
    // Emptied so that the name can only come back from the click on the preview.
    nameBox->clear();
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(nameBox->text(), "wide.pcx");
    EXPECT_TRUE(nameBox->hasFocus());
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseDClick(preview, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathName(), At("wide.pcx"));
}

TEST_F(FileDialog, BrowseListsThumbnailsAndPicksOne)
{
    WriteSolid("a-red.pcx", 200, 100, 0xFF0000);
    WriteSolid("b-green-with-a-very-long-name.bmp", 80, 80, 0x00FF00);
    WriteSolid("c-blue.tif", 50, 90, 0x0000FF);
    WriteFileBytes(At("d-broken.pcx"), std::string(400, '\x0A'));

    FileDialogRequest request = Request(true);
    // All Type is needed for the PCX, BMP and TIFF files to be listed together.
    request.nFilterIndex = 4;
    CMyFileDialog dialog(request);
    dialog.SetThumbnailCache(m_cache);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Sorted by name this is the third thumbnail, so Browse should open with row 2 current.
    ClickItem(*Find<QListWidget>(dialog, "ctl1120"), "c-blue.tif");

    // A value of -1 tells a handler that never ran from an empty list.
    int count = -1;
    QImage shot;
    QSize cell;
    onDialog = [&](QDialog& d) {
        // The cast to a reference throws if some other dialog was opened.
        auto& browse = dynamic_cast<CBrowseDialog&>(d);
        EXPECT_EQ(browse.windowTitle(), "Browse ");
        QListView* view = browse.findChild<QListView*>("ctl1116");
        ASSERT_NE(view, nullptr);
        count = view->model()->rowCount();
        EXPECT_EQ(view->currentIndex().row(), 2); // the selected file
        cell = browse.CellSize();
        // Grabbed before the keys are sent, while the dialog is still open and unchanged.
        shot = view->viewport()->grab().toImage();
        // Up moves from row 2 to row 1, and Return then picks the green picture.
        QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
    };
    QTest::mouseClick(Find<QPushButton>(dialog, "ctl1000"), Qt::LeftButton);
    // Four files fit the filter, but the broken one has no thumbnail and is left out.
    EXPECT_EQ(count, 3);
    // The first cell's thumbnail: red, centred in the cell.
    auto red = m_cache.Get(At("a-red.pcx"));
    // A cell is 20 wider and 50 higher than the area for its thumbnail, which starts 5 pixels in.
    // A cell of 140 by 170 with a thumbnail of 120 by 60 would give x = 0 + 5 + 60 = 65 and y = 30
    // + 5 + 30 = 65, the thumbnail's middle.
    const int cellW = cell.width() - 20, cellH = cell.height() - 50;
    const int x = (cellW - red->nThumbWidth) / 2 + 5 + red->nThumbWidth / 2;
    const int y = (cellH - red->nThumbHeight) / 2 + 5 + red->nThumbHeight / 2;
    // An ASSERT inside the handler leaves only the handler, so the picture may still be empty
    // here.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(Pixel(shot, x, y), 0xFF0000u);
    // The name box gets the full file name, however Browse shortens it for display.
    EXPECT_EQ(Find<QLineEdit>(dialog, "ctl1152")->text(), "b-green-with-a-very-long-name.bmp");
    EXPECT_EQ(Find<QLabel>(dialog, "ctl1008")->text(), "80 X 80 24 bit");

    // A folder without thumbnails shows no Browse dialog.
    std::filesystem::create_directory(At("none"));
    WriteFileBytes(At("none/x.pcx"), "junk");
    // The folder is set in the state directly, without going through the list or the folder box.
    dialog.State().SetFolder(At("none"));
    bool shown = false;
    onDialog = [&](QDialog& d) {
        shown = true;
        d.reject();
    };
    QTest::mouseClick(Find<QPushButton>(dialog, "ctl1000"), Qt::LeftButton);
    EXPECT_FALSE(shown);
}

TEST_F(FileDialog, SavingOverAFileAsksFirst)
{
    WriteSolid("rose.pcx", 20, 20, 0x000000);
    // No leaves the dialog open for another name and Yes accepts it. Each answer gets a new dialog
    // and an emptied message record, so exactly one question is expected in each round.
    for (int answer : {IDNO, IDYES}) {
        m_services.messages.clear();
        m_services.answers = {answer};
        CMyFileDialog dialog(Request(false));
        dialog.SetThumbnailCache(m_cache);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* name = Find<QLineEdit>(dialog, "ctl1152");
        name->setFocus();
        // Typed without an extension: the question appears only if ".pcx" is added before the file
        // is looked for.
        QTest::keyClicks(name, "rose");
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(m_services.MessageTexts(),
                  std::vector<std::string>{At("rose.pcx") + " already exists.\nDo you want to replace it?"});
        EXPECT_EQ(dialog.isVisible(), answer == IDNO);
        if (answer == IDYES) {
            EXPECT_EQ(dialog.GetPathName(), At("rose.pcx"));
        }
    }
    // A new name is taken at once, with the type's extension.
    m_services.messages.clear();
    CMyFileDialog dialog(Request(false));
    dialog.show();
    auto* name = Find<QLineEdit>(dialog, "ctl1152");
    name->setFocus();
    QTest::keyClicks(name, "lily");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(m_services.messages.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPathName(), At("lily.pcx"));
}

TEST_F(FileDialog, TheDesktopChooserRunsTheImageDialogForItsTemplate)
{
    WriteSolid("rose.pcx", 20, 20, 0x000000);
    CQtServices desktop;
    // The local service replaces the recording one so that the dialog really runs modally. It must
    // be swapped back before this function ends, or the pointer would outlive the object.
    SetServices(&desktop);
    FileDialogRequest request = Request(true);
    request.title = "Open";
    // Set by the timer's code, it proves that the image dialog itself was the active modal window.
    bool seen = false;
    // Filled in once it runs modally: the name typed, then Enter.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CMyFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* name = Find<QLineEdit>(*dialog, "ctl1152");
        name->setFocus();
        QTest::keyClicks(name, "rose");
        QTest::keyClick(name, Qt::Key_Return);
    });
    // This call blocks in the dialog's event loop, so the timer has to be started beforehand. It
    // fires once that loop runs.
    EXPECT_TRUE(desktop.ChooseFile(request));
    SetServices(&m_services);
    EXPECT_TRUE(seen);
    EXPECT_EQ(request.fileName, At("rose.pcx"));
    // The choice is written back into the request, with the filter index counted from 1.
    EXPECT_EQ(request.nFilterIndex, 1);
}

} // namespace
} // namespace corvale::test
