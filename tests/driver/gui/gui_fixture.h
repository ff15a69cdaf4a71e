// The Qt host of the dialog tests: one QApplication for the test program,
// controls found by their ids, and steps run while a modal dialog or
// message box is open.
#pragma once

#include "driver/DriverSettings.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace corvale::testing {

class CQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "dialog-test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

inline ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

template <class T = QWidget> T* Control(QWidget* dialog, int id)
{
    T* control = dialog->findChild<T*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// A click on a check box's indicator, wherever its text ends.
inline void ClickCheck(QWidget* check)
{
    QTest::mouseClick(check, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(6, check->height() / 2));
}

// Runs `step` with the modal widget of type T once one is open; gives up
// (and fails) when none opens while the event loop turns.
template <class T> void WhenModal(std::function<void(T*)> step, int tries = 2000)
{
    QTimer::singleShot(1, [step, tries] {
        if (T* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            step(widget);
            return;
        }
        if (tries <= 0) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            return;
        }
        WhenModal<T>(step, tries - 1);
    });
}

// Runs `step` with the modal window of that title once it is the active one.
inline void WhenWindow(const QString& title, std::function<void(QWidget*)> step, int tries = 2000)
{
    QTimer::singleShot(1, [title, step, tries] {
        QWidget* widget = QApplication::activeModalWidget();
        if (widget != nullptr && widget->windowTitle() == title) {
            step(widget);
            return;
        }
        if (tries <= 0) {
            ADD_FAILURE() << "no window " << title.toStdString();
            return;
        }
        WhenWindow(title, step, tries - 1);
    });
}

// Answers the next message box with the button whose text starts with
// `button`, recording its text.
inline void AnswerMessage(std::string& text, const QString& button = QString())
{
    WhenModal<QMessageBox>([&text, button](QMessageBox* box) {
        text = box->text().toStdString();
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        for (QAbstractButton* b : box->buttons())
            if (button.isEmpty() || b->text().remove(QLatin1Char('&')).startsWith(button)) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
    });
}

// A profile folder of the test's own, with the language set to English.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvale-dlg-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ::setenv("CORVALE_PROFILE_DIR", m_folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "xdg").c_str(), 1);
        ::setenv("QEL_MESSAGE_LOG", (m_folder / "messages.txt").c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
        SetLanguage(Language::English);
    }
    void TearDown() override
    {
        UseLocaleLanguage();
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        const auto path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string ReadFile(const std::filesystem::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_folder;
};

} // namespace corvale::testing
