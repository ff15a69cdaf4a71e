// System Setup (template 298): the swap folder, the physical memory kept free and the share the
// program may use, and the (hidden) grey-level count. The caller sets m_values.m_nFreeMem before
// running it and applies the reserve after Ok; only Ok writes the profile section.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/dialogs/SystemSetup.h"

class QComboBox;
class QLineEdit;

namespace corvale {

class CSystemSetupDialog : public QDialog {
    Q_OBJECT
public:
    // The swap folders offered; the physical memory in bytes.
    CSystemSetupDialog(QWidget* parent, std::vector<std::string> folders, uint64_t physicalBytes);

    CSystemSetup m_values;

    // Shows the members, offers the folders and selects the stored one (before the dialog shows).
    void OnInitDialog();
    void OnKillFocusFreeMem();
    void OnKillFocusSystemUse();
    void OnOkButton();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls into the members (false at the first bad entry, after its message), or back.
    bool SaveControls();
    void LoadControls();
    QLineEdit* AddNumberEdit(int id);

    std::vector<std::string> m_folders;
    QComboBox* m_pDisk = nullptr;
    QLineEdit* m_pPhysical = nullptr;
    QLineEdit* m_pSystemUse = nullptr;
    QLineEdit* m_pFreeMem = nullptr;
    QLineEdit* m_pGrayscale = nullptr;
    bool m_bInitialized = false;
    bool m_bInKillFocus = false;
};

} // namespace corvale
