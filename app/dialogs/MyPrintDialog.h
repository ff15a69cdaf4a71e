// The print dialog (template 1548 "Print"): printer, Properties, print to file, page range and
// copies, the margins, the zoom mode and its proportion, overlap, footnote, colour labels and the
// printable area, with a preview of the pages. The layout itself is CPrintLayout's; this dialog
// exchanges it with the controls and hands the chosen printer and range to the job.
#pragma once

#include <QDialog>

#include <functional>

#include "app/dialogs/PrintLayout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvale {

class CRasterImage;

class CMyPrintDialog : public QDialog {
    Q_OBJECT
public:
    // Draws the pages from..to of the job on a printer (the preview's).
    using PageDrawer = std::function<void(QPrinter& printer, int fromPage, int toPage)>;
    // The job's printer is set up for the printer chosen here.
    CMyPrintDialog(QWidget* parent, QPrinter& printer, PageDrawer drawPages);
    ~CMyPrintDialog() override;

    CRasterImage* m_pImage = nullptr;
    PrintSettings* m_pSettings = nullptr;
    CPrintLayout m_layout;

    // The layout from the settings (null: from the controls) for the selected printer; 1 when
    // nothing had to be corrected.
    int ComputePrintLayout(const PrintSettings* settings);
    void OnLayoutChange();
    void OnOK();
    // The printer's own page setup (Properties), then the layout again.
    void OnProperties();
    // The printer chosen in the list; false when it cannot be used.
    bool SelectPrinter();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void SaveControls();
    void LoadControls();
    PrintField FocusField() const;
    PrinterMetrics Metrics() const;
    QLineEdit* AddEdit(int id, QWidget* parent);

    QPrinter& m_printer;
    PageDrawer m_drawPages;
    bool m_bFirstPaint = true;
    QComboBox* m_pPrinterList = nullptr;
    QPushButton* m_pProperties = nullptr;
    QCheckBox* m_pPrintToFile = nullptr;
    QRadioButton* m_pAll = nullptr;
    QRadioButton* m_pSelection = nullptr;
    QRadioButton* m_pPages = nullptr;
    QLabel* m_pFromLabel = nullptr;
    QLabel* m_pToLabel = nullptr;
    QLineEdit* m_pFrom = nullptr;
    QLineEdit* m_pTo = nullptr;
    QSpinBox* m_pCopies = nullptr;
    QCheckBox* m_pCollate = nullptr;
    QLineEdit* m_pLeft = nullptr;
    QLineEdit* m_pRight = nullptr;
    QLineEdit* m_pTop = nullptr;
    QLineEdit* m_pBottom = nullptr;
    QCheckBox* m_pRepeat = nullptr;
    QComboBox* m_pZoomMode = nullptr;
    QLabel* m_pProportionLabel = nullptr;
    QLineEdit* m_pProportion = nullptr;
    QLabel* m_pOverlapLabel = nullptr;
    QLineEdit* m_pOverlap = nullptr;
    QLineEdit* m_pFootnote = nullptr;
    QCheckBox* m_pColorLabel = nullptr;
    QLabel* m_pPrintArea = nullptr;
    QPushButton* m_pOk = nullptr;
    QPrintPreviewWidget* m_pPreview = nullptr;
};

} // namespace corvale
