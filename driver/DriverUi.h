// How a driver library talks to its user: message boxes, its modal dialogs,
// file choosers and the wait cursor. The libraries' message boxes have an OK
// button; without a desktop they go to standard error and, when
// QEL_MESSAGE_LOG names a file, one line each to that file, and no dialog
// can be shown.
#pragma once

#include <string>

namespace corvale {

class CDriverDialog;

// An open or save file chooser.
struct CFileChoice {
    bool save = false;
    std::string filter;           // "Voltage Files (*.crv)|*.crv||"
    std::string defaultExtension; // added to a name without one when saving
};

class IDriverUi {
public:
    virtual ~IDriverUi() = default;
    // Returns once the user has seen the message.
    virtual void ShowMessage(const std::string& text, int helpContext) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text, int helpContext) = 0;
    // Runs the dialog modally; its end result (kIdOk, kIdCancel).
    virtual int DoModal(CDriverDialog& dialog) = 0;
    // False when the user cancelled.
    virtual bool ChooseFile(const CFileChoice& choice, std::string& path) = 0;
    virtual void SetWaitCursor(bool on) = 0;
};

class CHeadlessDriverUi : public IDriverUi {
public:
    // "<help context>\t<text>" per message.
    void ShowMessage(const std::string& text, int helpContext) override;
    // Logged like a message; nobody answers, so No.
    bool AskYesNo(const std::string& text, int helpContext) override;
    // Nothing is shown: cancelled.
    int DoModal(CDriverDialog& dialog) override;
    bool ChooseFile(const CFileChoice& choice, std::string& path) override;
    void SetWaitCursor(bool) override {}
};

// "<help context>\t<text>" to the file QEL_MESSAGE_LOG names, if any.
void LogDriverMessage(const std::string& text, int helpContext);

// The UI in use: the headless one unless another was set; null restores it.
IDriverUi& DriverUi();
void SetDriverUi(IDriverUi* ui);

// The wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor() { DriverUi().SetWaitCursor(true); }
    ~CWaitCursor() { DriverUi().SetWaitCursor(false); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace corvale
