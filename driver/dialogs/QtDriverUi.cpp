/*
 * Answers the driver's requests for messages, questions, dialogs, files and the wait cursor with
 * Qt widgets. Each call first asks CanShowWidgets; if the answer is no, it goes to the headless
 * interface, or does nothing for the cursor. DoModal picks the view by the dialog's actual type
 * and runs it as a local object, so the view is gone before the result is returned.
 */
#include "driver/dialogs/QtDriverUi.h"

#include "driver/HeadControlDlg.h"
#include "driver/ImportantSetupDlg.h"
#include "driver/PrintSetupDlg.h"
#include "driver/dialogs/DialogView.h"
#include "driver/dialogs/HeadControlView.h"
#include "driver/dialogs/ImportantSetupView.h"
#include "driver/dialogs/PrintSetupView.h"
#include "driver/models/ModelProfile.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace corvale {

namespace {

// A QApplication runs on the calling thread.
bool CanShowWidgets()
{
    // The cast also turns away a host with only a QCoreApplication, which cannot show widgets, and
    // gives null when there is no application at all.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && QThread::currentThread() == app->thread();
}

// "Voltage Files (*.crv)|*.crv||" as Qt's "Voltage Files (*.crv)".
QString QtFilter(const std::string& filter)
{
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs of name and pattern. The closing "||" leaves an empty pair, which
    // is skipped, and a name without a bracket gets its pattern added: "Curves|*.crv" becomes
    // "Curves (*.crv)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    return filters.join(QStringLiteral(";;"));
}

// Returns 1 only when Yes was clicked; a plain message gives 0.
int RunMessageBox(const std::string& text, bool question)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromUtf8(ActiveModel().libraryName));
    box.setObjectName(QStringLiteral("qelMessage"));
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* yes = nullptr;
    if (question) {
        yes = box.addButton(Localized("&Yes", "是(&Y)"), QMessageBox::YesRole);
        // Escape or closing the box counts as No.
        box.setEscapeButton(box.addButton(Localized("&No", "否(&N)"), QMessageBox::NoRole));
    } else {
        box.setEscapeButton(box.addButton(Localized("OK", "确定"), QMessageBox::AcceptRole));
    }
    box.exec();
    // With buttons added by hand, the value of exec does not tell which one was clicked, so the
    // button pointers are compared.
    return yes != nullptr && box.clickedButton() == yes;
}

} // namespace

void CQtDriverUi::ShowMessage(const std::string& text, int helpContext)
{
    if (!CanShowWidgets()) {
        m_headless.ShowMessage(text, helpContext);
        return;
    }
    // Logged before the box opens, so the entry exists even while the user has not answered.
    LogDriverMessage(text, helpContext);
    RunMessageBox(text, false);
}

bool CQtDriverUi::AskYesNo(const std::string& text, int helpContext)
{
    if (!CanShowWidgets())
        return m_headless.AskYesNo(text, helpContext);
    LogDriverMessage(text, helpContext);
    return RunMessageBox(text, true) != 0;
}

int CQtDriverUi::DoModal(CDriverDialog& dialog)
{
    if (!CanShowWidgets())
        return m_headless.DoModal(dialog);
    if (auto* headControl = dynamic_cast<CHeadControlDlg*>(&dialog)) {
        CHeadControlView view(*headControl);
        return view.Run();
    }
    if (auto* printSetup = dynamic_cast<CPrintSetupDlg*>(&dialog)) {
        CPrintSetupView view(*printSetup);
        return view.Run();
    }
    if (auto* important = dynamic_cast<CImportantSetupDlg*>(&dialog)) {
        CImportantSetupView view(*important);
        return view.Run();
    }
    // A dialog type with no view here ends as if the user had cancelled.
    return kIdCancel;
}

bool CQtDriverUi::ChooseFile(const CFileChoice& choice, std::string& path)
{
    if (!CanShowWidgets())
        return m_headless.ChooseFile(choice, path);
    QFileDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QtFilter(choice.filter));
    if (choice.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Added when the typed name has no extension: "head" with "crv" is returned as "head.crv".
        dialog.setDefaultSuffix(QString::fromStdString(choice.defaultExtension));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // On cancel, path keeps the value the caller gave it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

// Qt stacks override cursors, so two calls with true need two with false. The count lets this
// object remove only cursors it has set; a surplus false is ignored and leaves the host's own
// cursor alone.
void CQtDriverUi::SetWaitCursor(bool on)
{
    if (!CanShowWidgets())
        return;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_nWaitCursors;
    } else if (m_nWaitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --m_nWaitCursors;
    }
}

} // namespace corvale
