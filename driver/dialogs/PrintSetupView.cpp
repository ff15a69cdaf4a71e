/*
 * Builds the Print Setup dialog from the active model's profile, which supplies the mode names and
 * decides whether a head count can be chosen. The view keeps no state of its own: the buttons call
 * the logic directly, and the base class does the rest by control id.
 */
#include "driver/dialogs/PrintSetupView.h"

#include "driver/PrintSetupDlg.h"
#include "driver/models/ModelProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

CPrintSetupView::CPrintSetupView(CPrintSetupDlg& dialog) : CDialogView(dialog, true)
{
    using Dlg = CPrintSetupDlg;
    setWindowTitle(Localized("Print Setup", "打印设置"));
    QStringList modes;
    // Items keep the profile's order, so the selected index is also the index into setupModeNames.
    for (const char* name : ActiveModel().setupModeNames)
        modes << QString::fromUtf8(name);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel(Dlg::kModeLabel, Localized("Print Mode", "打印模式")), 0, 0);
    grid->addWidget(MakeList(Dlg::kModeList, modes), 0, 1);
    grid->addWidget(MakeCheck(Dlg::kBidirection, Localized("BiDirection", "双向打印")), 1, 0, 1, 2);
    grid->addWidget(MakeCheck(Dlg::kCyan, Localized("color   C", "青色 C")), 2, 0);
    grid->addWidget(MakeCheck(Dlg::kMagenta, Localized("Color M", "品红 M")), 2, 1);
    grid->addWidget(MakeCheck(Dlg::kYellow, Localized("Color Y", "黄色 Y")), 3, 0);
    grid->addWidget(MakeCheck(Dlg::kBlack, Localized("COLOR K", "黑色 K")), 3, 1);
    grid->addWidget(MakeLabel(0, Localized("Media", "介质")), 4, 0);
    grid->addWidget(MakeList(Dlg::kMediaList, {"Media0", "Media1", "Media2", "Media3", "Media4"}), 4, 1);
    // Without this list GetCurSel for its id returns -1. With it, the logic gets a position and
    // not a count: "8" is index 1.
    if (ActiveModel().hasHeadCounts) {
        grid->addWidget(MakeLabel(0, Localized("Print Heads:", "喷头数：")), 5, 0);
        grid->addWidget(MakeList(Dlg::kHeadsList, {"4", "8", "12"}), 5, 1);
    }

    auto* buttons = new QHBoxLayout;
    // Capturing the reference refers to the dialog object itself, not to the constructor's
    // parameter, so it stays valid while the dialog lives.
    buttons->addWidget(MakeCommand(Dlg::kOkButton, Localized("Ok", "确定"), [&dialog] { dialog.OnOkButton(); }));
    buttons->addWidget(MakeCommand(Dlg::kMore, Localized("More", "更多"), [&dialog] { dialog.OnMore(); }));
    buttons->addWidget(MakeCommand(kIdCancel, Localized("Cancel", "取消"), [&dialog] { dialog.OnCancel(); }));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

} // namespace corvale
