// What the program asks of the user and of the desktop goes through one
// replaceable service: message boxes, modal dialogs, file choosers, the
// calculator and the beep. The program installs the Qt services; tests install
// their own (tests/app/recording_services.h) and answer without a screen.
//
// Adding a dialog: derive it from QDialog, keep its logic in a plain class,
// and run it with Services().DoModal(dialog) (never dialog.exec()), so that a
// test can fill it in and close it; show messages with AppMessageBox.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace corvale {

// Message-box types and answers, as the messages of the program name them.
enum MessageBoxType : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONHAND = 0x10, // the stop icon
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_TYPEMASK = 0x0F,
    MB_ICONMASK = 0xF0,
};
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Open-file flags that change what a file chooser accepts.
enum FileDialogFlag : unsigned {
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_SHOWHELP = 0x00000010,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
};

struct FileDialogRequest {
    bool bOpen = true;
    std::string title; // empty: the chooser's own
    // Display name and patterns ("*.pcx;*.bmp").
    std::vector<std::pair<std::string, std::string>> filters;
    int nFilterIndex = 1; // 1-based, as chosen and as answered
    std::string initialFolder;
    std::string fileName; // initial name; the chosen path on OK
    unsigned flags = 0;
    int nTemplate = 0; // the extra template of the preview dialog, 0 for none
};

class IAppServices {
public:
    virtual ~IAppServices() = default;
    // Text, buttons and icon (MB_...) -> the answer (ID...).
    virtual int MessageBox(const std::string& text, unsigned type) = 0;
    // Runs the dialog modally; its result (QDialog::Accepted = IDOK, else IDCANCEL).
    virtual int DoModal(QDialog& dialog) = 0;
    // True with request.fileName set to the chosen path and nFilterIndex to the filter.
    virtual bool ChooseFile(FileDialogRequest& request) = 0;
    // Starts the desktop's calculator without waiting; nothing when there is none.
    virtual void StartCalculator() = 0;
    virtual void Beep() = 0;
};

// The services in use: the Qt ones until another is set (null restores them).
IAppServices& Services();
void SetServices(IAppServices* services);

// A message of the string table, or a text, through the services.
int AppMessageBox(int id, unsigned type = MB_OK);
int AppMessageBox(const std::string& text, unsigned type = MB_OK);

} // namespace corvale
