// The Qt view of the head-control dialog (template 325).
#pragma once

#include "driver/dialogs/DialogView.h"

namespace corvale {

class CHeadControlDlg;

class CHeadControlView : public CDialogView {
    Q_OBJECT
public:
    explicit CHeadControlView(CHeadControlDlg& dialog);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CHeadControlDlg& m_dialog;
    QWidget* m_pGraph;
};

} // namespace corvale
