// The Qt view of Important Setup (template 6002), in the layout of the
// active build.
#pragma once

#include "driver/dialogs/DialogView.h"

class QLayout;

namespace corvale {

class CImportantSetupDlg;

class CImportantSetupView : public CDialogView {
    Q_OBJECT
public:
    explicit CImportantSetupView(CImportantSetupDlg& dialog);

private:
    QLayout* MakeGroupedHeads();
    QLayout* MakeHeadTable();
    QWidget* MakeSpin();

    CImportantSetupDlg& m_dialog;
};

} // namespace corvale
