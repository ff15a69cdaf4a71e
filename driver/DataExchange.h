// The data exchange of the libraries' dialogs, without a widget toolkit: a
// dialog moves its members to and from its controls, found by control id,
// and checks them on the way in. A check that fails shows its message, puts
// the focus on the control and ends the exchange; what was taken before it
// stays taken.
#pragma once

#include <string>

namespace corvale {

// A dialog's controls as the data exchange sees them.
class IDialogControls {
public:
    virtual ~IDialogControls() = default;
    virtual std::string GetText(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    // Check boxes: 0 or 1.
    virtual int GetCheck(int id) const = 0;
    virtual void SetCheck(int id, int state) = 0;
    // Lists: the selected index, -1 for none.
    virtual int GetCurSel(int id) const = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual void SetFocus(int id) = 0;
};

class CDataExchange {
public:
    // saveAndValidate: from the controls into the members.
    CDataExchange(IDialogControls& controls, bool saveAndValidate)
        : m_controls(controls), m_bSaveAndValidate(saveAndValidate)
    {
    }

    bool SaveAndValidate() const { return m_bSaveAndValidate; }
    // False once a check failed; later exchanges then do nothing.
    bool Succeeded() const { return !m_bFailed; }

    void Text(int id, int& value);
    // Shown with up to 15 significant digits.
    void Text(int id, double& value);
    void Text(int id, std::string& value);
    void Check(int id, int& value);
    void ListIndex(int id, int& value);

    // Range checks of the value just exchanged with control `id`.
    void MinMaxInt(int id, int value, int min, int max);
    void MinMaxDouble(int id, double value, double min, double max);

private:
    void Fail(int id, const std::string& message);

    IDialogControls& m_controls;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

} // namespace corvale
