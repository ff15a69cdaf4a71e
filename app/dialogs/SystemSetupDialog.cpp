#include "app/dialogs/SystemSetupDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppServices.h"
#include "app/MirelApp.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

QString Tr(const char* english, const char* chinese)
{
    return QString::fromUtf8(Localized(english, chinese));
}

// The text as a decimal integer, as the dialog exchange reads it.
bool ParseInteger(const QString& text, int32_t& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (ok)
        value = parsed;
    return ok;
}

} // namespace

CSystemSetupDialog::CSystemSetupDialog(QWidget* parent, std::vector<std::string> folders, uint64_t physicalBytes)
    : QDialog(parent), m_values(physicalBytes, CMirelApp::ProfileFile()), m_folders(std::move(folders))
{
    setObjectName(QStringLiteral("dlg298"));
    setWindowTitle(Tr("System Setup", "系统设置"));
    auto* layout = new QVBoxLayout(this);

    auto* buffer = new QGroupBox(Tr("High Speed Buffer", "高速缓冲区"), this);
    auto* bufferRow = new QHBoxLayout(buffer);
    bufferRow->addWidget(new QLabel(Tr("Disk : ", "磁盘："), buffer));
    m_pDisk = new QComboBox(buffer);
    m_pDisk->setObjectName(QStringLiteral("ctl1428"));
    bufferRow->addWidget(m_pDisk, 1);
    bufferRow->addWidget(new QLabel(Tr("Valid On Next Execution", "下次运行时有效"), buffer));
    layout->addWidget(buffer);

    auto* memory = new QGroupBox(Tr("Physical Memory Usage", "物理内存使用"), this);
    auto* grid = new QGridLayout(memory);
    const struct {
        const char* english;
        const char* chinese;
        int id;
        const char* unit;
    } rows[] = {{"Physical Memory Size :", "物理内存大小：", 1429, "M Bytes"},
                {"System Use : ", "系统使用：", 1430, "%"},
                {" Free Memory : ", " 空闲内存：", 1431, "M Bytes"}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(Tr(r.english, r.chinese), memory), row, 0);
        QLineEdit* edit = AddNumberEdit(r.id);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(r.unit), memory), row, 2);
        ++row;
    }
    m_pPhysical = findChild<QLineEdit*>(QStringLiteral("ctl1429"));
    m_pSystemUse = findChild<QLineEdit*>(QStringLiteral("ctl1430"));
    m_pFreeMem = findChild<QLineEdit*>(QStringLiteral("ctl1431"));
    m_pPhysical->setReadOnly(true);
    layout->addWidget(memory);

    // Created hidden: the count is kept for the separation and conversion dialogs.
    auto* grey = new QGroupBox(Tr("Grayscale levels:", "灰度级："), this);
    auto* greyRow = new QHBoxLayout(grey);
    m_pGrayscale = AddNumberEdit(1436);
    greyRow->addWidget(m_pGrayscale);
    greyRow->addWidget(new QLabel(Tr("For separation and conversion", "用于分色和转换"), grey));
    grey->setVisible(false);
    layout->addWidget(grey);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(Tr("Ok", "确定"), this);
    ok->setObjectName(QStringLiteral("ctl1432"));
    auto* cancel = new QPushButton(Tr("Cancel", "取消"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    for (QPushButton* button : {ok, cancel}) {
        // Enter is the dialog's own (keyPressEvent), never a default button's.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
}

QLineEdit* CSystemSetupDialog::AddNumberEdit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ctl%1").arg(id));
    edit->installEventFilter(this);
    return edit;
}

void CSystemSetupDialog::OnInitDialog()
{
    m_bInitialized = true;
    m_values.OnInitDialog();
    LoadControls();
    // The list is sorted and the stored folder selected. A stored folder that is no mount point
    // (the default one under /var/tmp/ or $TMPDIR) or is no longer mounted heads the list, so the
    // box always shows where the swap file goes.
    std::vector<std::string> sorted = m_folders;
    std::sort(sorted.begin(), sorted.end());
    m_pDisk->clear();
    for (const std::string& folder : sorted)
        m_pDisk->addItem(QString::fromStdString(folder));
    const QString stored = QString::fromStdString(m_values.m_strTmpDisk);
    if (!stored.isEmpty() && m_pDisk->findText(stored) < 0)
        m_pDisk->insertItem(0, stored);
    m_pDisk->setCurrentIndex(m_pDisk->findText(stored));
}

void CSystemSetupDialog::showEvent(QShowEvent* event)
{
    if (!m_bInitialized)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSystemSetupDialog::LoadControls()
{
    m_pFreeMem->setText(QString::number(m_values.m_nFreeMem));
    m_pSystemUse->setText(QString::number(m_values.m_nSystemUse));
    m_pPhysical->setText(QString::number(m_values.m_nPhysicalMem));
    m_pGrayscale->setText(QString::number(m_values.m_nGrayscaleLevels));
}

bool CSystemSetupDialog::SaveControls()
{
    // Nothing selected (a stored folder no longer mounted): the stored folder stays, since an empty
    // one would put the swap file in whatever folder the program starts in.
    if (m_pDisk->currentIndex() >= 0)
        m_values.m_strTmpDisk = m_pDisk->currentText().toStdString();
    for (auto [edit, member] : {std::pair{m_pFreeMem, &m_values.m_nFreeMem},
                                std::pair{m_pSystemUse, &m_values.m_nSystemUse},
                                std::pair{m_pPhysical, &m_values.m_nPhysicalMem},
                                std::pair{m_pGrayscale, &m_values.m_nGrayscaleLevels}}) {
        if (!ParseInteger(edit->text(), *member)) {
            AppMessageBox(IDS_ENTER_INTEGER, MB_ICONEXCLAMATION);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    if (!m_values.GrayscaleLevelsValid()) {
        std::string text = LoadString(IDS_ENTER_INTEGER_RANGE);
        for (auto [mark, value] : {std::pair{"%1", kMinGrayscaleLevels}, std::pair{"%2", kMaxGrayscaleLevels}})
            if (const size_t at = text.find(mark); at != std::string::npos)
                text.replace(at, 2, std::to_string(value));
        AppMessageBox(text, MB_ICONEXCLAMATION);
        m_pGrayscale->setFocus();
        return false;
    }
    return true;
}

void CSystemSetupDialog::OnKillFocusFreeMem()
{
    SaveControls();
    m_values.OnKillFocusFreeMem();
    LoadControls();
}

void CSystemSetupDialog::OnKillFocusSystemUse()
{
    SaveControls();
    m_values.OnKillFocusSystemUse();
    LoadControls();
}

void CSystemSetupDialog::OnOkButton()
{
    // Nothing is written unless every entry is valid.
    if (!SaveControls())
        return;
    m_values.Write(CMirelApp::ProfileFile());
    accept();
}

void CSystemSetupDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A button takes Enter as a click; anywhere else it moves on to the next control.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CSystemSetupDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving for another window (a message box of the handlers themselves) is no edit's end.
    const auto reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent*>(event)->reason()
                                                          : Qt::OtherFocusReason;
    if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason &&
        reason != Qt::PopupFocusReason && !m_bInKillFocus) {
        m_bInKillFocus = true;
        if (watched == m_pFreeMem)
            OnKillFocusFreeMem();
        else if (watched == m_pSystemUse)
            OnKillFocusSystemUse();
        m_bInKillFocus = false;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace corvale
