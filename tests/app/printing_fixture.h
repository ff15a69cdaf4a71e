// The program's tests of printing: the running program with the fake driver
// library installed for the R920A models, documents made of given layers, and
// the user's ways to the Printer menu, File > Print Setup and the print button.
#pragma once

#include "app_fixture.h"
#include "print_job_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <array>
#include <memory>
#include <vector>

#include "app/GlobalHelper.h"
#include "app/MirelDoc.h"
#include "resources/app/AppCommands.h"

namespace corvale::test {

class PrintingAppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        library = std::make_unique<CFakeDriverLibrary>(root);
        library->Install("fake_qel", kR920AModel);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        library.reset();
    }

    QMenu* Popup(const char* name)
    {
        QMenu* menu = Frame().menuBar()->findChild<QMenu*>(name);
        EXPECT_NE(menu, nullptr) << name;
        return menu;
    }

    // Opens the popup from the menu bar and clicks its item, as a user would.
    void ClickMenuItem(const char* popup, int id)
    {
        QMenuBar* bar = Frame().menuBar();
        QMenu* menu = Popup(popup);
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* action = Frame().Router().Action(id);
        ASSERT_TRUE(menu->actions().contains(action));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QApplication::processEvents();
    }

    // The items of the Printer menu: (text, checked) in menu order.
    std::vector<std::pair<std::string, bool>> PrinterItems()
    {
        std::vector<std::pair<std::string, bool>> items;
        QMenu* menu = Popup("menuPrinter");
        if (menu == nullptr)
            return items;
        Frame().Router().UpdateAll();
        for (QAction* action : menu->actions())
            items.emplace_back(action->text().toStdString(), action->isChecked());
        return items;
    }

    // A document of these layers, which it takes over, shown in the current view.
    CMirelDoc* OpenDocument(std::vector<std::unique_ptr<CRasterImage>> layers)
    {
        theApp.m_pPendingImage = layers.front().release();
        CMirelDoc* document = theApp.CreateImageDocument();
        EXPECT_NE(document, nullptr);
        if (document == nullptr)
            return nullptr;
        for (size_t k = 1; k < layers.size(); ++k)
            document->AddLayer(layers[k].release(), false);
        QApplication::processEvents();
        EXPECT_EQ(theHelper.GetViewDocument(nullptr), document);
        return document;
    }
    // Blank layers of these width, height and bits.
    CMirelDoc* OpenDocument(const std::vector<std::array<int, 3>>& sizes)
    {
        std::vector<std::unique_ptr<CRasterImage>> layers;
        for (const auto& [width, height, bits] : sizes) {
            layers.push_back(std::make_unique<CRasterImage>());
            layers.back()->CreateBlank(width, height, uint16_t(bits), 0xFFFFFF);
        }
        return OpenDocument(std::move(layers));
    }

    QWidget* PrintButton() { return Frame().MainToolBar()->widgetForAction(Frame().Router().Action(ID_PRINT)); }

    std::unique_ptr<CFakeDriverLibrary> library;
};

} // namespace corvale::test
