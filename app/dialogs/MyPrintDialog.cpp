/*
 * Builds a print dialog whose controls are a view of m_layout, beside a live preview. Each pass of
 * ComputePrintLayout fills m_layout from the stored settings or the controls, computes it for the
 * printer and image, writes the result back to the controls and redraws the preview. The first
 * show uses the settings; later passes, started by a choice, an edit losing focus, the page setup
 * or OK, read the controls. Settings, the company name, copies and collation are written only when
 * OnOK goes through, so cancelling leaves them alone.
 */
#include "app/dialogs/MyPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "app/AppServices.h"
#include "app/MirelApp.h"
#include "app/SystemPrinters.h"
#include "engine/RasterImage.h"
#include "engine/RepeatMap.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

QString Tr(const char* english, const char* chinese)
{
    return QString::fromUtf8(Localized(english, chinese));
}

// A floating-point text; anything that is no number reads as 0, which the layout keeps.
double ToDouble(const QLineEdit* edit)
{
    // The point is the decimal sign whatever the system language, as in FromDouble, so a number
    // written there is read back here.
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Six significant digits: a third shows as 0.333333. SaveControls reads this text back, so the
// layout goes on with the rounded value.
QString FromDouble(double value)
{
    return QString::number(value, 'g', 6);
}

// The preview shows the range, but no more than this many of its (identical) pages.
constexpr int kMaxPreviewPages = 8;

} // namespace

// The printer is only referred to and must outlive the dialog. drawPages may be empty, in which
// case the preview stays blank.
CMyPrintDialog::CMyPrintDialog(QWidget* parent, QPrinter& printer, PageDrawer drawPages)
    : QDialog(parent), m_printer(printer), m_drawPages(std::move(drawPages))
{
    setObjectName(QStringLiteral("dlg1548"));
    setWindowTitle(Tr("Print", "打印"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    auto* printerBox = new QGroupBox(Tr("Printer", "打印机"), this);
    auto* printerRow = new QHBoxLayout(printerBox);
    m_pPrinterList = new QComboBox(printerBox);
    m_pPrinterList->setObjectName(QStringLiteral("ctl1139"));
    printerRow->addWidget(m_pPrinterList, 1);
    m_pProperties = new QPushButton(Tr("&Properties", "属性(&P)"), printerBox);
    m_pProperties->setObjectName(QStringLiteral("ctl1025"));
    printerRow->addWidget(m_pProperties);
    m_pPrintToFile = new QCheckBox(Tr("Print to fi&le", "打印到文件(&L)"), printerBox);
    m_pPrintToFile->setObjectName(QStringLiteral("ctl1040"));
    printerRow->addWidget(m_pPrintToFile);
    left->addWidget(printerBox);

    auto* rangeBox = new QGroupBox(Tr("Print range", "打印范围"), this);
    auto* range = new QGridLayout(rangeBox);
    m_pAll = new QRadioButton(Tr("&All", "全部(&A)"), rangeBox);
    m_pAll->setObjectName(QStringLiteral("ctl1056"));
    m_pSelection = new QRadioButton(Tr("&Selection", "选定范围(&S)"), rangeBox);
    m_pSelection->setObjectName(QStringLiteral("ctl1057"));
    m_pSelection->setEnabled(false); // no selection to print
    m_pPages = new QRadioButton(Tr("Pa&ges", "页(&G)"), rangeBox);
    m_pPages->setObjectName(QStringLiteral("ctl1058"));
    m_pFromLabel = new QLabel(Tr("&from:", "从(&F)："), rangeBox);
    m_pFromLabel->setObjectName(QStringLiteral("ctl1089"));
    // AddEdit rather than a plain edit: its event filter is what starts a new layout when the
    // field loses focus.
    m_pFrom = AddEdit(1152, rangeBox);
    m_pToLabel = new QLabel(Tr("&to:", "到(&T)："), rangeBox);
    m_pToLabel->setObjectName(QStringLiteral("ctl1090"));
    m_pTo = AddEdit(1153, rangeBox);
    range->addWidget(m_pAll, 0, 0, 1, 4);
    range->addWidget(m_pSelection, 1, 0, 1, 4);
    range->addWidget(m_pPages, 2, 0);
    range->addWidget(m_pFromLabel, 2, 1);
    range->addWidget(m_pFrom, 2, 2);
    range->addWidget(m_pToLabel, 2, 3);
    range->addWidget(m_pTo, 2, 4);
    auto* copiesLabel = new QLabel(Tr("Number of &copies:", "份数(&C)："), rangeBox);
    m_pCopies = new QSpinBox(rangeBox);
    m_pCopies->setObjectName(QStringLiteral("ctl1154"));
    m_pCopies->setRange(1, 9999);
    m_pCollate = new QCheckBox(Tr("C&ollate", "逐份打印(&O)"), rangeBox);
    m_pCollate->setObjectName(QStringLiteral("ctl1041"));
    range->addWidget(copiesLabel, 3, 0, 1, 2);
    range->addWidget(m_pCopies, 3, 2);
    range->addWidget(m_pCollate, 3, 3, 1, 2);
    left->addWidget(rangeBox);

    auto* marginBox = new QGroupBox(Tr("Margins (Inch)", "页边距（英寸）"), this);
    auto* margins = new QGridLayout(marginBox);
    // Each row carries the address of the member that receives its edit, so one loop creates all
    // four margins.
    const struct {
        const char* english;
        const char* chinese;
        int id;
        QLineEdit** edit;
    } marginRows[] = {{"Left", "左", 1000, &m_pLeft},
                      {"Right", "右", 1001, &m_pRight},
                      {"Top", "上", 1002, &m_pTop},
                      {"Bottom", "下", 1004, &m_pBottom}};
    int cell = 0;
    for (const auto& r : marginRows) {
        // Two margins to a row, each a label and an edit: Bottom is cell 3 and goes to row 1,
        // columns 2 and 3.
        margins->addWidget(new QLabel(Tr(r.english, r.chinese), marginBox), cell / 2, (cell % 2) * 2);
        *r.edit = AddEdit(r.id, marginBox);
        margins->addWidget(*r.edit, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
    }
    left->addWidget(marginBox);

    auto* otherBox = new QGroupBox(Tr("Other", "其它"), this);
    auto* other = new QGridLayout(otherBox);
    m_pRepeat = new QCheckBox(Tr("Repeat", "重复"), otherBox);
    m_pRepeat->setObjectName(QStringLiteral("ctl1164"));
    other->addWidget(m_pRepeat, 0, 0);
    other->addWidget(new QLabel(Tr("Zoom Mode", "缩放方式"), otherBox), 0, 1);
    m_pZoomMode = new QComboBox(otherBox);
    m_pZoomMode->setObjectName(QStringLiteral("ctl1165"));
    other->addWidget(m_pZoomMode, 0, 2);
    m_pProportionLabel = new QLabel(Tr("Zoom Proportion", "缩放比例"), otherBox);
    m_pProportionLabel->setObjectName(QStringLiteral("ctl1166"));
    m_pProportion = AddEdit(1169, otherBox);
    other->addWidget(m_pProportionLabel, 1, 1);
    other->addWidget(m_pProportion, 1, 2);
    m_pOverlapLabel = new QLabel(Tr("Overlap", "重叠"), otherBox);
    m_pOverlapLabel->setObjectName(QStringLiteral("ctl1163"));
    m_pOverlap = AddEdit(1005, otherBox);
    other->addWidget(m_pOverlapLabel, 2, 1);
    other->addWidget(m_pOverlap, 2, 2);
    auto* footnoteLabel = new QLabel(Tr("Footnote", "脚注"), otherBox);
    footnoteLabel->setObjectName(QStringLiteral("ctl1171"));
    m_pFootnote = AddEdit(1172, otherBox);
    m_pFootnote->setMaxLength(kMaxFootnoteLength);
    other->addWidget(footnoteLabel, 3, 0);
    other->addWidget(m_pFootnote, 3, 1, 1, 2);
    m_pColorLabel = new QCheckBox(Tr("Color Label", "色标"), otherBox);
    m_pColorLabel->setObjectName(QStringLiteral("ctl1170"));
    other->addWidget(m_pColorLabel, 4, 0);
    left->addWidget(otherBox);

    auto* areaRow = new QHBoxLayout;
    auto* areaLabel = new QLabel(Tr("Print Area", "打印区域"), this);
    areaLabel->setObjectName(QStringLiteral("ctl1167"));
    m_pPrintArea = new QLabel(this);
    m_pPrintArea->setObjectName(QStringLiteral("ctl1168"));
    areaRow->addWidget(areaLabel);
    areaRow->addWidget(m_pPrintArea, 1);
    left->addLayout(areaRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pOk = new QPushButton(Tr("OK", "确定"), this);
    m_pOk->setObjectName(QStringLiteral("ctl1"));
    auto* cancel = new QPushButton(Tr("Cancel", "取消"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    // Enter is OnOK's, never a default button's.
    for (QPushButton* button : {m_pOk, cancel, m_pProperties})
        button->setAutoDefault(false);
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    left->addLayout(buttons);

    // The preview shares the dialog's printer, so a new printer or page setup shows at its next
    // update.
    m_pPreview = new QPrintPreviewWidget(&m_printer, this);
    m_pPreview->setObjectName(QStringLiteral("preview"));
    m_pPreview->setMinimumSize(280, 360);
    m_pPreview->fitInView();
    columns->addWidget(m_pPreview, 1);
    // Runs at each preview update with the page range of the last layout. For pages 3 to 20 it
    // draws 3 to 10, since 3 + 8 - 1 is below 20.
    connect(m_pPreview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        if (m_drawPages)
            m_drawPages(*target, m_layout.m_nFromPage,
                        std::min(m_layout.m_nToPage, m_layout.m_nFromPage + kMaxPreviewPages - 1));
    });

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pProperties, &QPushButton::clicked, this, [this] { OnProperties(); });
    // The printer is switched before the new layout, which reads its metrics. activated reports
    // the user's choices only.
    connect(m_pPrinterList, &QComboBox::activated, this, [this] {
        SelectPrinter();
        OnLayoutChange();
    });
    // LoadControls sets this index itself; currentIndexChanged would then start another layout
    // from inside the running one.
    connect(m_pZoomMode, &QComboBox::activated, this, [this] { OnLayoutChange(); });
    // clicked, not toggled, for the same reason: LoadControls checks one of these buttons in each
    // pass.
    for (QRadioButton* button : {m_pAll, m_pSelection, m_pPages})
        connect(button, &QRadioButton::clicked, this, [this] { OnLayoutChange(); });
    // Last, because it fills widgets that must exist by now.
    OnInitDialog();
}

CMyPrintDialog::~CMyPrintDialog() = default;

// The parent owns the edit. The object name carries the control id, and the filter leads focus
// changes to eventFilter.
QLineEdit* CMyPrintDialog::AddEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ctl%1").arg(id));
    edit->installEventFilter(this);
    return edit;
}

void CMyPrintDialog::OnInitDialog()
{
    // The order is fixed: SaveControls stores the row as the zoom mode, and the layout's mode
    // constants are compared with it.
    for (int id : {IDS_ZOOM_ACTUAL_SIZE, IDS_ZOOM_FIT_TO_PAGE, IDS_ZOOM_PIXEL_TO_PIXEL, IDS_ZOOM_SET_PROPORTION})
        m_pZoomMode->addItem(QString::fromStdString(LoadString(id)));
    ISystemPrinters& printers = SystemPrinters();
    for (const std::string& name : printers.PrinterNames())
        m_pPrinterList->addItem(QString::fromStdString(name));
    // Takes the printer's own name if it is listed, else the system default. If neither is found
    // the index is -1 and nothing is selected.
    const int current = m_pPrinterList->findText(m_printer.printerName());
    m_pPrinterList->setCurrentIndex(current >= 0 ? current
                                                 : m_pPrinterList->findText(QString::fromStdString(
                                                       printers.DefaultPrinterName())));
    // The spin box keeps the count within 1 to 9999.
    m_pCopies->setValue(m_printer.copyCount());
}

bool CMyPrintDialog::SelectPrinter()
{
    return SystemPrinters().SelectPrinter(m_printer, m_pPrinterList->currentText().toStdString());
}

void CMyPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The image and the settings are not constructor arguments, so they are first read here. A
    // later show keeps what the user has entered.
    if (m_bFirstPaint) {
        m_bFirstPaint = false;
        // Repeat is offered for the image's repeat in mode 1 or 2 only.
        m_pRepeat->setEnabled(m_pImage != nullptr && m_pImage->m_bRepeatOn &&
                              (m_pImage->m_nRepeatMode == 1 || m_pImage->m_nRepeatMode == 2));
        // With no settings the pointer is null and the layout starts from the controls as they
        // stand.
        ComputePrintLayout(m_pSettings);
    }
}

// Asked anew for each layout, so a change of printer or page setup takes effect without any cached
// size to refresh.
PrinterMetrics CMyPrintDialog::Metrics() const
{
    PrinterMetrics metrics;
    metrics.horzRes = m_printer.width();
    metrics.vertRes = m_printer.height();
    metrics.logPixelsX = m_printer.logicalDpiX();
    metrics.logPixelsY = m_printer.logicalDpiY();
    return metrics;
}

// Tells the layout which edit has the focus. Buttons, lists and check boxes count as None.
PrintField CMyPrintDialog::FocusField() const
{
    const QWidget* focus = focusWidget();
    const std::pair<const QWidget*, PrintField> fields[] = {
        {m_pFrom, PrintField::From},       {m_pTo, PrintField::To},         {m_pLeft, PrintField::Left},
        {m_pRight, PrintField::Right},     {m_pTop, PrintField::Top},       {m_pBottom, PrintField::Bottom},
        {m_pOverlap, PrintField::Overlap}, {m_pProportion, PrintField::Proportion},
        {m_pFootnote, PrintField::Footnote}};
    for (const auto& [widget, field] : fields)
        if (focus == widget)
            return field;
    return PrintField::None;
}

// Takes the controls as typed, without range checks; the layout computation follows and
// LoadControls then shows its result.
void CMyPrintDialog::SaveControls()
{
    CPrintLayout& l = m_layout;
    l.m_nRangeButton = m_pPages->isChecked() ? kRangePages : m_pSelection->isChecked() ? kRangeSelection : kRangeAll;
    // Text that is no whole number reads as 0.
    l.m_nFromPage = m_pFrom->text().trimmed().toInt();
    l.m_nToPage = m_pTo->text().trimmed().toInt();
    l.m_dLeftMargin = ToDouble(m_pLeft);
    l.m_dRightMargin = ToDouble(m_pRight);
    l.m_dTopMargin = ToDouble(m_pTop);
    l.m_dBottomMargin = ToDouble(m_pBottom);
    l.m_dProportion = ToDouble(m_pProportion);
    l.m_dOverlap = ToDouble(m_pOverlap);
    l.m_strFootnote = m_pFootnote->text().toStdString();
    l.m_bRepeat = m_pRepeat->isChecked();
    // Must precede the colour label, which depends on the new mode. With no row selected the mode
    // is -1.
    l.m_nZoomMode = m_pZoomMode->currentIndex();
    // The label counts only with fit to page. Choosing another mode therefore clears the tick, and
    // returning to fit to page does not bring it back.
    l.m_bColorLabel = m_pColorLabel->isChecked() && l.m_nZoomMode == kZoomFitToPage;
    l.m_bPrintToFile = m_pPrintToFile->isChecked();
}

// Overwrites the controls with the computed layout, so values the layout changed replace what was
// typed. None of these setters sets off another pass through the connected signals.
void CMyPrintDialog::LoadControls()
{
    const CPrintLayout& l = m_layout;
    m_pLeft->setText(FromDouble(l.m_dLeftMargin));
    m_pRight->setText(FromDouble(l.m_dRightMargin));
    m_pTop->setText(FromDouble(l.m_dTopMargin));
    m_pBottom->setText(FromDouble(l.m_dBottomMargin));
    m_pProportion->setText(FromDouble(l.m_dProportion));
    m_pOverlap->setText(FromDouble(l.m_dOverlap));
    m_pFootnote->setText(QString::fromStdString(l.m_strFootnote));
    m_pRepeat->setChecked(l.m_bRepeat != 0);
    // A mode outside the list shows as no selection rather than as a wrong entry.
    m_pZoomMode->setCurrentIndex(l.m_nZoomMode >= 0 && l.m_nZoomMode < m_pZoomMode->count() ? l.m_nZoomMode : -1);
    m_pColorLabel->setChecked(l.m_bColorLabel != 0);
    m_pPrintToFile->setChecked(l.m_bPrintToFile != 0);
    m_pPrintArea->setText(QString::fromStdString(l.m_strPrintArea));
    m_pFrom->setText(QString::number(l.m_nFromPage));
    m_pTo->setText(QString::number(l.m_nToPage));
    char caption[64];
    // The string table text serves as the format and must take one int, the page count. A caption
    // longer than 63 bytes is cut off.
    std::snprintf(caption, sizeof caption, LoadString(IDS_PRINT_ALL_PAGES).c_str(), l.m_nPageCount);
    m_pAll->setText(QString::fromUtf8(caption));
    (l.m_nRangeButton == kRangePages ? m_pPages : l.m_nRangeButton == kRangeSelection ? m_pSelection : m_pAll)
        ->setChecked(true);

    // What is enabled follows from the layout just computed, so a change of zoom mode or range
    // takes effect in the same pass.
    m_pColorLabel->setEnabled(l.ColorLabelEnabled());
    m_pOverlapLabel->setEnabled(l.OverlapEnabled());
    m_pOverlap->setEnabled(l.OverlapEnabled());
    m_pProportionLabel->setEnabled(l.ProportionEnabled());
    m_pProportion->setEnabled(l.ProportionEnabled());
    // The list type is spelled out because labels and edits are different pointer types, from
    // which none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pFromLabel, m_pToLabel, m_pFrom, m_pTo})
        w->setEnabled(l.PageRangeEnabled());
}

// The centre of the dialog: settings replace the layout when given, otherwise the controls are
// read. Returns the layout's result, of which OnOK takes 0 as a refusal.
int CMyPrintDialog::ComputePrintLayout(const PrintSettings* settings)
{
    if (settings != nullptr)
        m_layout.TakeSettings(*settings);
    else
        SaveControls();
    // Without an image the extent keeps its default values, and the layout is still computed.
    PrintImageExtent extent;
    if (m_pImage != nullptr) {
        // The size is that of the repeat plane, which is not necessarily the image's own size.
        const CRepeatPlane plane = RepeatPlaneOf(*m_pImage);
        extent.planeWidth = plane.Width();
        extent.planeHeight = plane.Height();
        extent.dpi = m_pImage->m_nResolution;
    }
    // The focus is read before LoadControls rewrites the edits.
    const int result = m_layout.ComputePrintLayout(Metrics(), extent, FocusField());
    LoadControls();
    // Comes after the layout is final, because the paint handler takes its page range from
    // m_layout.
    m_pPreview->updatePreview();
    return result;
}

void CMyPrintDialog::OnLayoutChange()
{
    ComputePrintLayout(nullptr);
}

void CMyPrintDialog::OnProperties()
{
    QPageSetupDialog setup(&m_printer, this);
    // The answer is not looked at: a new layout is computed whether the setup was accepted or
    // cancelled.
    Services().DoModal(setup);
    ComputePrintLayout(nullptr);
}

void CMyPrintDialog::OnOK()
{
    // The controls are read once more, so text still being edited counts. A result of 0 keeps the
    // dialog open.
    if (ComputePrintLayout(nullptr) == 0)
        return;
    // Enter in an edit moves on instead of printing.
    if (focusWidget() != m_pOk) {
        focusNextChild();
        return;
    }
    // The settings belong to the caller and are written only at this point, once the layout has
    // been accepted.
    if (m_pSettings != nullptr) {
        m_layout.StoreInto(*m_pSettings);
        m_pSettings->m_bPrintToFile = m_pPrintToFile->isChecked();
    }
    profile::WriteString(CMirelApp::ProfileFile(), kCompanySection, kCompanyNameKey,
                         CompanyNameOf(m_layout.m_strFootnote));
    // Copies and collation go straight to the printer; SaveControls does not put them into the
    // layout.
    m_printer.setCopyCount(m_pCopies->value());
    m_printer.setCollateCopies(m_pCollate->isChecked());
    accept();
}

// Enter in an edit recomputes the layout and moves on to the next control; it prints only when OK
// has the focus.
void CMyPrintDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With auto-default off a push button passes Enter up to the dialog, so Cancel and
        // Properties are clicked from here. OK is left to OnOK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button != nullptr && button != m_pOk)
            button->click();
        else
            OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Leaving an edit by Tab or by a click elsewhere in the dialog recomputes the layout, with no
// separate apply step.
bool CMyPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) != nullptr) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking the focus ends no edit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_bFirstPaint)
            OnLayoutChange();
    }
    // The event goes on in each case, since the edit must still handle its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace corvale
