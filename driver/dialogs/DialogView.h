// The Qt dialog over a dialog's logic: the controls, named "ctl<id>" after
// their control ids, the data exchange's access to them, and the keys.
// Each dialog's view builds its controls and connects them to the logic's
// handlers; this holds what all of them share.
#pragma once

#include "driver/DriverDialog.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvale {

// The text of the language in use.
QString Localized(const char* english, const char* chinese);

class CDialogView : public QDialog, public IDialogView {
    Q_OBJECT
public:
    // enterMovesFocus: Enter, also on a focused button, goes to the logic's
    // OnOK and never presses a button; otherwise a focused button takes it.
    CDialogView(CDriverDialog& logic, bool enterMovesFocus);
    ~CDialogView() override;

    // Initialises the logic with the controls and runs the dialog modally.
    int Run();

    std::string GetText(int id) const override;
    void SetText(int id, const std::string& text) override;
    int GetCheck(int id) const override;
    void SetCheck(int id, int state) override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    void SetFocus(int id) override;
    void EnableControl(int id, bool enable) override;
    void ShowControl(int id, bool show) override;
    void SetListItems(int id, const std::vector<std::string>& items) override;
    void EndDialog(int result) override;
    void NextControl() override;
    void Invalidate() override;

protected:
    QLineEdit* MakeEdit(int id, bool readOnly = false);
    QCheckBox* MakeCheck(int id, const QString& text);
    QComboBox* MakeList(int id, const QStringList& items);
    QPushButton* MakeButton(int id, const QString& text);
    QLabel* MakeLabel(int id, const QString& text);
    QWidget* Control(int id) const;
    // Runs a handler of the logic; whatever it raises is shown here, since
    // nothing thrown may leave a Qt event handler.
    void Handle(const std::function<void()>& handler);
    // A button whose click runs the handler.
    QPushButton* MakeCommand(int id, const QString& text, std::function<void()> handler);

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    CDriverDialog& m_logic;

private:
    bool m_bEnterMovesFocus;
};

} // namespace corvale
