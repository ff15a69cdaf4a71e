// The logic of a library dialog, apart from its widgets: members, data
// exchange, checks and command handlers. A view (the Qt dialog, or a test's
// stand-in) shows it through the driver's UI, attaches itself for the modal
// run and calls the handlers; the logic reaches its controls only through
// the view.
#pragma once

#include "driver/DataExchange.h"

#include <string>
#include <vector>

namespace corvale {

// End results of a dialog and answers of a message box.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// What a dialog's logic may ask of its view.
class IDialogView : public IDialogControls {
public:
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    // Replaces a list's entries; none is selected afterwards.
    virtual void SetListItems(int id, const std::vector<std::string>& items) = 0;
    // Ends the modal run with that result.
    virtual void EndDialog(int result) = 0;
    // The focus to the next control in tab order.
    virtual void NextControl() = 0;
    virtual void Invalidate() = 0;
};

class CDriverDialog {
public:
    virtual ~CDriverDialog() = default;
    // The dialog template: the view to build.
    virtual int TemplateId() const = 0;

    // Through the driver's UI; kIdCancel where no dialog can be shown.
    int DoModal();

    // Called by the view for the modal run; null when it ends.
    void Attach(IDialogView* view) { m_pView = view; }
    IDialogView* View() const { return m_pView; }

    // The view calls these once its controls exist, on the OK command
    // (button 1, the Enter key) and on Esc or the close box.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange& dx) = 0;
    // save: from the controls into the members, checked; false when a check
    // failed (its message has been shown).
    bool UpdateData(bool save = true);
    void EndDialog(int result);

    IDialogView* m_pView = nullptr;
};

} // namespace corvale
