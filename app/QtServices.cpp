/*
 * Translates the program's Windows-style requests into Qt dialogs and Qt's answers back into the
 * same IDs, so callers need not know Qt's values. File requests carry both input and result:
 * ChooseFile reads the starting name and filter from the request and writes the chosen ones back
 * once the dialog is confirmed. One template number leads to the program's own image dialog, the
 * others to Qt's. The calculator and the beep go straight to the desktop.
 */
#include "app/QtServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "app/dialogs/MyFileDialog.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

QString FilterText(const std::pair<std::string, std::string>& filter)
{
    QString name = QString::fromStdString(filter.first);
    QString patterns = QString::fromStdString(filter.second);
    // Filters arrive with semicolons between patterns and Qt wants spaces: "Images" with
    // "*.bmp;*.jpg" becomes "Images (*.bmp *.jpg)". A name that already ends with exactly this
    // text stays as it is.
    patterns.replace(';', ' ');
    // Qt takes the patterns from the last parentheses of the text: add them
    // when the display name does not already show them.
    if (!name.endsWith(QStringLiteral("(%1)").arg(patterns)))
        name += QStringLiteral(" (%1)").arg(patterns);
    return name;
}

} // namespace

int CQtServices::MessageBox(const std::string& text, unsigned type)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(LoadString(IDS_APP_TITLE)));
    box.setText(QString::fromStdString(text));
    // The icon and the buttons occupy separate bits of the type, so each is masked out and chosen
    // on its own.
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Reached by Cancel or by a box closed without one of the buttons above. A box that has only
    // OK still reports IDOK, since there is nothing to cancel.
    default: return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

int CQtServices::DoModal(QDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CQtServices::ChooseFile(FileDialogRequest& request)
{
    // The image dialogs: our own, with the thumbnail preview.
    if (request.nTemplate == CMyFileDialog::kTemplate) {
        CMyFileDialog dialog(request, QApplication::activeWindow());
        if (dialog.DoModal() != IDOK)
            return false;
        request.fileName = dialog.GetPathName();
        request.nFilterIndex = dialog.GetFilterIndex();
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.initialFolder));
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only opening with OFN_FILEMUSTEXIST insists on an existing file; otherwise a new name may be
    // typed.
    dialog.setFileMode(request.bOpen && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
    // Qt's option is the negative of the Windows flag: the question about overwriting appears only
    // when saving with OFN_OVERWRITEPROMPT.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, request.bOpen || !(request.flags & OFN_OVERWRITEPROMPT));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const auto& filter : request.filters)
        filters << FilterText(filter);
    dialog.setNameFilters(filters);
    // The request counts filters from 1, Qt's list from 0. An index of 0 or one beyond the list
    // leaves the dialog's own first choice.
    if (request.nFilterIndex >= 1 && request.nFilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.nFilterIndex - 1]);
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    // Nothing has been written to the request up to here, so a cancelled dialog leaves its name
    // and filter as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.fileName = dialog.selectedFiles().first().toStdString();
    // The text is looked up in the list given to the dialog: the third filter is found at 2 and
    // stored as 3. If it is not found, the old index stays.
    const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        request.nFilterIndex = chosen + 1;
    return true;
}

std::string FindCalculator()
{
    // The order is the preference: the first name with an executable wins, even if others are
    // installed too.
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path.toStdString();
    }
    return {};
}

void CQtServices::StartCalculator()
{
    const std::string calculator = FindCalculator();
    // Without a calculator the command does nothing. A detached process keeps running after the
    // program ends.
    if (!calculator.empty())
        QProcess::startDetached(QString::fromStdString(calculator), {});
}

void CQtServices::Beep()
{
    QApplication::beep();
}

} // namespace corvale
