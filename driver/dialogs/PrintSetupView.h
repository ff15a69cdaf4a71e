// The Qt view of Print Setup (template 6000).
#pragma once

#include "driver/dialogs/DialogView.h"

namespace corvale {

class CPrintSetupDlg;

class CPrintSetupView : public CDialogView {
    Q_OBJECT
public:
    explicit CPrintSetupView(CPrintSetupDlg& dialog);
};

} // namespace corvale
