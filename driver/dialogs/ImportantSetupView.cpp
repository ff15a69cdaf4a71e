/*
 * Builds the Important Setup dialog around one of two head sections: colour groups when the active
 * model allows more than one head per colour, a four-row table otherwise. Both sections take their
 * control ids from the same layout record, so the logic can address the edits by id whichever was
 * built. Options and buttons follow below, and each action goes to the logic through Handle.
 */
#include "driver/dialogs/ImportantSetupView.h"

#include "driver/ImportantSetupDlg.h"
#include "driver/models/ModelProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvale {

namespace {
using Dlg = CImportantSetupDlg;
} // namespace

// Passing true to the base keeps Enter from pressing a focused button, so it goes to the logic's
// OnOK.
CImportantSetupView::CImportantSetupView(CImportantSetupDlg& dialog) : CDialogView(dialog, true), m_dialog(dialog)
{
    const Dlg::CLayout& l = Dlg::Layout();
    // This one flag chooses both the head section and the caption of the Y check box; with a limit
    // of 1 the table is used.
    const bool grouped = ActiveModel().maxHeadsPerColour > 1;
    setWindowTitle(Localized("Important Setup", "重要设置"));

    auto* options = new QGridLayout;
    options->addWidget(MakeList(Dlg::kPortList, {"COM1", "COM2"}), 0, 0);
    options->addWidget(MakeCheck(l.ignoreX, Localized("Ingore X Parameters", "忽略 X 参数")), 0, 1);
    options->addWidget(grouped ? MakeCheck(l.ignoreY, Localized("Ingore Y Params", "忽略 Y 参数"))
                               : MakeCheck(l.ignoreY, Localized("Ingore Y Parameters", "忽略 Y 参数")),
                       0, 2);
    options->addWidget(MakeLabel(0, Localized("Feed Compensate", "进纸补偿")), 1, 0);
    auto* feed = new QHBoxLayout;
    feed->addWidget(MakeEdit(Dlg::kFeedEdit));
    // The arrows are not tied to the edit beside them; a click only calls OnFeedSpin, and the
    // shown number changes when the logic writes it.
    feed->addWidget(MakeSpin());
    options->addLayout(feed, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeCommand(Dlg::kDownload, Localized("DownLoad", "下载"), [this] { m_dialog.OnDownload(); }));
    buttons->addWidget(MakeCommand(Dlg::kUpload, Localized("Upload", "上传"), [this] { m_dialog.OnUpload(); }));
    buttons->addWidget(
        MakeCommand(l.voltageCurve, Localized("Voltage Curve", "电压曲线"), [this] { m_dialog.OnVoltageCurve(); }));
    // This button has its own id and handler, so a click runs OnOkButton while Enter runs OnOK.
    buttons->addWidget(MakeCommand(Dlg::kOkButton, Localized("Ok", "确定"), [this] { m_dialog.OnOkButton(); }));
    buttons->addWidget(MakeCommand(kIdCancel, Localized("Cancel", "取消"), [this] { m_dialog.OnCancel(); }));

    auto* layout = new QVBoxLayout(this);
    // The section comes back without a parent; addLayout hands it, and the group boxes in it, to
    // the dialog.
    layout->addLayout(grouped ? MakeGroupedHeads() : MakeHeadTable());
    layout->addLayout(options);
    layout->addLayout(buttons);
}

// Twelve heads in four colour groups: the group's Y, then X and BiComp per head.
QLayout* CImportantSetupView::MakeGroupedHeads()
{
    const Dlg::CLayout& l = Dlg::Layout();
    const struct {
        const char* english;
        const char* chinese;
    } groups[] = {{"Color C", "青色 C"}, {"Color M", "品红 M"}, {"Color Y", "黄色 Y"}, {"Color K", "黑色 K"}};
    auto* row = new QHBoxLayout;
    for (int c = 0; c < 4; ++c) {
        auto* box = new QGroupBox(Localized(groups[c].english, groups[c].chinese), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(MakeLabel(0, Localized("Y Param", "Y 参数")), 0, 0);
        grid->addWidget(MakeEdit(l.y[c]), 0, 1);
        for (int k = 0; k < 3; ++k) {
            // X and BiComp are indexed by head and Y by colour: the second head of colour 2 is 3 *
            // 2 + 1 = 7.
            const int h = 3 * c + k;
            // Row 0 holds the group's Y, so each head takes the next two rows: k = 2 uses row 5
            // for X and row 6 for BiComp.
            grid->addWidget(MakeLabel(0, Localized("X Param", "X 参数")), 1 + 2 * k, 0);
            grid->addWidget(MakeEdit(l.x[h]), 1 + 2 * k, 1);
            grid->addWidget(MakeLabel(0, Localized("BiComp", "双向补偿")), 2 + 2 * k, 0);
            grid->addWidget(MakeEdit(l.biComp[h]), 2 + 2 * k, 1);
        }
        row->addWidget(box);
    }
    return row;
}

// Four heads, one row each: horizontal, vertical (none for C), BiComp.
QLayout* CImportantSetupView::MakeHeadTable()
{
    const Dlg::CLayout& l = Dlg::Layout();
    auto* box = new QGroupBox(Localized("Head Install Parameter", "喷头安装参数"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(MakeLabel(0, Localized("Horizontal", "水平")), 0, 1);
    grid->addWidget(MakeLabel(0, Localized("Vertical", "垂直")), 0, 2);
    grid->addWidget(MakeLabel(0, Localized("BiComp", "双向补偿")), 0, 3);
    const char* rows[] = {"Head C", "Head M", "Head Y", "Head K"};
    const char* chinese[] = {"喷头 C", "喷头 M", "喷头 Y", "喷头 K"};
    for (int h = 0; h < 4; ++h) {
        grid->addWidget(MakeLabel(0, Localized(rows[h], chinese[h])), h + 1, 0);
        // The first head's horizontal value can be read but not typed over, and it gets no
        // vertical edit, so l.y[0] is not used in this table. Row 0 holds the headings, which is
        // why head h sits in row h + 1.
        grid->addWidget(MakeEdit(l.x[h], h == 0), h + 1, 1);
        if (h > 0)
            grid->addWidget(MakeEdit(l.y[h]), h + 1, 2);
        grid->addWidget(MakeEdit(l.biComp[h]), h + 1, 3);
    }
    auto* layout = new QVBoxLayout;
    layout->addWidget(box);
    return layout;
}

// The up-down control of the feed compensation: up adds one, down takes one.
QWidget* CImportantSetupView::MakeSpin()
{
    // The container carries the control id, so enabling or hiding that id affects both arrows
    // together.
    auto* spin = new QWidget(this);
    spin->setObjectName(QStringLiteral("ctl%1").arg(Dlg::kFeedSpin));
    auto* layout = new QVBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        const char* name;
        // The sign runs against the value: up sends -1 and down sends 1, and OnFeedSpin has to be
        // read with that in mind.
        Qt::ArrowType arrow;
        int delta; // as the up-down control reports it
    } steps[] = {{"up", Qt::UpArrow, -1}, {"down", Qt::DownArrow, 1}};
    for (const auto& s : steps) {
        auto* button = new QToolButton(spin);
        button->setObjectName(QString::fromUtf8(s.name));
        button->setArrowType(s.arrow);
        // Without a focus policy of their own, the arrows leave the focus where it was, for
        // instance in the feed edit.
        button->setFocusPolicy(Qt::NoFocus);
        const int delta = s.delta;
        // This connection bypasses MakeCommand, so it must call Handle itself to keep exceptions
        // out of Qt.
        connect(button, &QToolButton::clicked, this, [this, delta] { Handle([this, delta] { m_dialog.OnFeedSpin(delta); }); });
        layout->addWidget(button);
    }
    return spin;
}

} // namespace corvale
