/*
 * Lays out the head-control dialog and paints its curve graph. The graph widget is an empty child
 * that only reserves space; the view itself draws on that area and the margins around it in
 * paintEvent, handing the logic a CQtCurvePainter and the rectangle to fill. Buttons come from a
 * table of ids, captions and member functions, and they and the list and check box reach the logic
 * through Handle.
 */
#include "driver/dialogs/HeadControlView.h"

#include "driver/HeadControlDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

using Dlg = CHeadControlDlg;

// Borrows the painter by reference, so it must not outlive the QPainter it was made from.
class CQtCurvePainter : public ICurvePainter {
public:
    explicit CQtCurvePainter(QPainter& painter) : m_painter(painter) {}
    void Line(CPoint from, CPoint to) override { m_painter.drawLine(from.x, from.y, to.x, to.y); }
    void Text(CPoint at, const std::string& text) override
    {
        const QFontMetrics metrics(m_painter.font());
        // The point is the top of the text, while Qt's drawText expects the baseline: with y 100
        // and an ascent of 8 the baseline goes to 108.
        m_painter.drawText(at.x, at.y + metrics.ascent(), QString::fromStdString(text));
    }
    void Polyline(const std::vector<CPoint>& points, Rgb colour) override
    {
        QPolygon polygon;
        for (const CPoint& p : points)
            polygon << QPoint(p.x, p.y);
        // The pen is put back so that lines and texts drawn after a curve keep the black pen set
        // in paintEvent.
        const QPen previous = m_painter.pen();
        m_painter.setPen(QPen(QColor::fromRgb(colour), 1, Qt::SolidLine));
        m_painter.drawPolyline(polygon);
        m_painter.setPen(previous);
    }

private:
    QPainter& m_painter;
};

} // namespace

CHeadControlView::CHeadControlView(CHeadControlDlg& dialog)
    : CDialogView(dialog, false), m_dialog(dialog), m_pGraph(new QWidget(this))
{
    const bool fourHead = Dlg::HeadCount() == 4;
    setWindowTitle(Localized("Set Head Control Parameters", "设置喷头控制参数"));

    QStringList heads;
    // Items are added in head order, so the list's current index is the head number.
    for (int h = 0; h < Dlg::HeadCount(); ++h)
        heads << QString::fromStdString(Dlg::HeadName(h));
    QComboBox* headList = MakeList(Dlg::kHeadList, heads);
    QCheckBox* all = MakeCheck(Dlg::kAllHeads, Localized("All", "全部"));
    QLineEdit* ef = MakeEdit(Dlg::kEfEdit);

    auto* top = new QGridLayout;
    top->addWidget(MakeLabel(0, Localized("Head", "喷头")), 0, 0);
    top->addWidget(headList, 0, 1);
    top->addWidget(all, 0, 2);
    top->addWidget(MakeLabel(0, Localized("EF", "EF")), 0, 3);
    top->addWidget(ef, 0, 4);
    top->addWidget(MakeLabel(0, Localized("Viscosity", "粘度")), 1, 0);
    top->addWidget(MakeEdit(Dlg::kViscosityPathEdit, true), 1, 1, 1, 4);
    top->addWidget(MakeLabel(0, Localized("Control", "控制")), 2, 0);
    top->addWidget(MakeEdit(Dlg::kVoltagePathEdit, true), 2, 1, 1, 4);

    auto* temperatures = new QGroupBox(Localized("Temperature", "温度"), this);
    auto* grid = new QGridLayout(temperatures);
    // Three heads to a row, each a label and an edit side by side: head 4 lands in row 1 with its
    // label in column 2 and its edit in column 3. kTemperatureEdits needs an entry for every head.
    for (int h = 0; h < Dlg::HeadCount(); ++h) {
        const int row = h / 3;
        const int column = (h % 3) * 2;
        grid->addWidget(MakeLabel(0, QString::fromStdString(Dlg::HeadName(h))), row, column);
        grid->addWidget(MakeEdit(Dlg::kTemperatureEdits[h], true), row, column + 1);
    }

    // The graph's scale labels lie outside its area, to the left and below.
    m_pGraph->setObjectName(QStringLiteral("ctl%1").arg(Dlg::kGraph));
    m_pGraph->setMinimumSize(400, 240);
    auto* graphBox = new QHBoxLayout;
    // These margins hold the scale labels and must match the ones in paintEvent, which decide
    // whether a repaint touches the graph.
    graphBox->setContentsMargins(48, 16, 12, 20);
    graphBox->addWidget(m_pGraph);

    auto* buttons = new QHBoxLayout;
    const struct {
        int id;
        QString text;
        void (Dlg::*handler)();
    } commands[] = {
        {Dlg::kReadViscosity, fourHead ? Localized("Viscosity file", "粘度文件") : Localized("Read Viscosity", "读取粘度"),
         &Dlg::OnReadViscosity},
        {Dlg::kReadCurve, Localized("Read Curve", "读取曲线"), &Dlg::OnReadCurve},
        {Dlg::kSaveCurve, fourHead ? Localized("Save curve", "保存曲线") : Localized("Save Curve", "保存曲线"),
         &Dlg::OnSaveCurve},
        {Dlg::kUpload, Localized("Upload", "上传"), &Dlg::OnUpload},
        {Dlg::kDownload, fourHead ? Localized("Download", "下载") : Localized("DownLoad", "下载"), &Dlg::OnDownload},
        {kIdOk, Localized("Ok", "确定"), &Dlg::OnOK},
    };
    for (const auto& c : commands) {
        // The member pointer is copied because the table is local to the constructor and gone by
        // the time a button is clicked.
        auto handler = c.handler;
        buttons->addWidget(MakeCommand(c.id, c.text, [this, handler] { (m_dialog.*handler)(); }));
    }
    // activated and clicked fire for the user's actions only, so SetCurSel and SetCheck called by
    // the logic do not run these handlers again.
    connect(headList, &QComboBox::activated, this, [this] { Handle([this] { m_dialog.OnHeadSelChange(); }); });
    connect(all, &QCheckBox::clicked, this, [this] { Handle([this] { m_dialog.OnAllClicked(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(temperatures);
    layout->addLayout(graphBox, 1);
    layout->addLayout(buttons);
}

void CHeadControlView::paintEvent(QPaintEvent* event)
{
    CDialogView::paintEvent(event);
    const QRect g = m_pGraph->geometry();
    // Right and bottom are one past the last pixel, unlike QRect::right(): left 48 and width 400
    // give 448, not 447. The graph is a direct child, so its geometry is already in the
    // coordinates the painter uses.
    const CRect area{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    if (!event->region().intersects(g.adjusted(-48, -16, 12, 20)))
        return;
    QPainter painter(this);
    QFont font(QStringLiteral("Small Fonts"));
    font.setPointSize(6);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
    CQtCurvePainter curves(painter);
    Handle([&] { m_dialog.OnPaint(curves, area); });
}

} // namespace corvale
