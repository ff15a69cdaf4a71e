/*
 * Lays out a file dialog around m_state, which holds the folder, filter, file name and final path,
 * while the widgets only mirror it. User actions change m_state first, then ShowFolder refills the
 * list or InvalidatePreview refreshes the thumbnail and its caption. Thumbnails come from a cache
 * shared by the dialogs unless SetThumbnailCache replaces it. Accepting goes through m_state.OnOk,
 * whose answer decides whether the dialog closes, moves to a folder or shows a message. However it
 * ends, done records a folder for the next dialog.
 */
#include "app/dialogs/MyFileDialog.h"

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <filesystem>

#include "app/dialogs/BrowseDialog.h"
#include "app/dialogs/BrowseList.h"
#include "app/dialogs/FolderListing.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

constexpr QRgb kPreviewGrey = qRgb(188, 188, 188);
// Set to true on folder items only; a file item has no such data and reads as false.
constexpr int kFolderRole = Qt::UserRole + 1;

QString Text(const char* english, const char* chinese)
{
    return QString::fromUtf8(Localized(english, chinese));
}

QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The name is put in by hand, not through printf, so a percent sign in it is harmless. Only the
// first "%s" is replaced, and a text without one comes back unchanged.
std::string WithName(int id, const std::string& name)
{
    std::string text = LoadString(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

std::vector<FileFilter> Filters(const FileDialogRequest& request)
{
    std::vector<FileFilter> filters;
    for (const auto& [description, pattern] : request.filters) {
        filters.push_back({description, pattern});
    }
    return filters;
}

} // namespace

CPreviewArea::CPreviewArea(CMyFileDialog& dialog) : QWidget(&dialog), m_dialog(dialog)
{
    setObjectName(QStringLiteral("preview"));
    setGeometry(CMyFileDialog::kPreviewRect);
}

void CPreviewArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kPreviewGrey));
    // Holding the shared pointer keeps the pixels alive until painting ends, since the QImage
    // below uses them without copying.
    std::shared_ptr<const FileThumbnail> info = m_dialog.SelectedInfo();
    if (!info || !info->HasThumbnail()) {
        return;
    }
    // The row length is passed explicitly because QImage would otherwise assume rows padded to
    // four bytes.
    const QImage image(info->Pixels(), info->nThumbWidth, info->nThumbHeight, info->RowBytes(),
                       QImage::Format_BGR888);
    // Centres the thumbnail in the square: one of 120 x 80 is drawn at (0, 20).
    painter.drawImage(QPoint((CMyFileDialog::kPreviewSide - info->nThumbWidth) / 2,
                             (CMyFileDialog::kPreviewSide - info->nThumbHeight) / 2),
                      image);
}

// Qt sends a double click as press, release, double click, release, so the first release has
// already filled the name box before the double click accepts.
void CPreviewArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dialog.OnPreviewClick(false);
    }
    QWidget::mouseReleaseEvent(event);
}

void CPreviewArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dialog.OnPreviewClick(true);
    }
    QWidget::mouseDoubleClickEvent(event);
}

// Created on first use and kept until the program ends, so reopening a dialog finds the thumbnails
// already loaded.
CThumbnailCache& CMyFileDialog::SharedThumbnails()
{
    static CThumbnailCache cache;
    return cache;
}

std::string& CMyFileDialog::LastFolder()
{
    static std::string folder;
    return folder;
}

// The cache pointer starts at the shared cache and is not owned.
CMyFileDialog::CMyFileDialog(const FileDialogRequest& request, QWidget* parent)
    : QDialog(parent),
      m_state(request.bOpen, Filters(request), request.nFilterIndex, request.flags),
      m_pCache(&SharedThumbnails())
{
    setObjectName(QStringLiteral("dlg139"));
    setWindowTitle(request.title.empty() ? (request.bOpen ? Text("Open", "打开") : Text("Save As", "另存为"))
                                         : Qs(request.title));
    // The request's folder wins over the remembered one; with neither, m_state keeps the folder it
    // started with.
    if (!request.initialFolder.empty()) {
        m_state.SetFolder(request.initialFolder);
    } else if (!LastFolder().empty()) {
        m_state.SetFolder(LastFolder());
    }

    auto* lookIn = new QLabel(request.bOpen ? Text("Look in:", "查找范围：") : Text("Save in:", "保存在："), this);
    lookIn->setGeometry(10, 10, 80, 24);
    m_pFolderBox = new QLineEdit(this);
    m_pFolderBox->setObjectName(QStringLiteral("ctl1137"));
    m_pFolderBox->setGeometry(95, 10, 320, 24);
    auto* up = new QPushButton(Text("Up", "向上"), this);
    up->setObjectName(QStringLiteral("up"));
    up->setGeometry(420, 10, 90, 24);

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("ctl1120"));
    m_pList->setGeometry(10, 42, 500, 118);
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setWrapping(true);
    m_pList->setResizeMode(QListView::Adjust);

    auto* nameLabel = new QLabel(Text("File name:", "文件名："), this);
    nameLabel->setGeometry(10, 168, 90, 24);
    m_pNameBox = new QLineEdit(this);
    m_pNameBox->setObjectName(QStringLiteral("ctl1152"));
    m_pNameBox->setGeometry(105, 168, 300, 24);
    auto* ok = new QPushButton(request.bOpen ? Text("&Open", "打开(&O)") : Text("&Save", "保存(&S)"), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setGeometry(415, 168, 95, 26);
    ok->setDefault(true);

    auto* typeLabel = new QLabel(Text("Files of type:", "文件类型："), this);
    typeLabel->setGeometry(10, 200, 90, 24);
    m_pTypeBox = new QComboBox(this);
    m_pTypeBox->setObjectName(QStringLiteral("ctl1136"));
    m_pTypeBox->setGeometry(105, 200, 300, 24);
    for (const FileFilter& filter : m_state.Filters()) {
        m_pTypeBox->addItem(Qs(filter.description));
    }
    auto* cancel = new QPushButton(Text("Cancel", "取消"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    cancel->setGeometry(415, 200, 95, 26);

    // The extra area below the standard controls.
    m_pPreview = new CPreviewArea(*this);
    m_pInfo = new QLabel(this);
    m_pInfo->setObjectName(QStringLiteral("ctl1008"));
    m_pInfo->setAlignment(Qt::AlignCenter);
    // QRect::right is the last column inside, 30 + 120 - 1 = 149, so the caption starts at x =
    // 169.
    m_pInfo->setGeometry(kPreviewRect.right() + 20, 290, 300, 22);
    m_pBrowse = new QPushButton(Text("Browse", "浏览"), this);
    m_pBrowse->setObjectName(QStringLiteral("ctl1000"));
    m_pBrowse->setGeometry(kPreviewRect.right() + 120, 320, 100, 28);
    // The bottom row is 250 + 120 - 1 = 369, which makes the dialog 385 high.
    setFixedSize(520, kPreviewRect.bottom() + 16);

    setTabOrder(m_pFolderBox, up);
    setTabOrder(up, m_pList);
    setTabOrder(m_pList, m_pTypeBox);
    setTabOrder(m_pTypeBox, m_pNameBox);
    setTabOrder(m_pNameBox, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, m_pBrowse);

    m_state.SelectFilterPattern();
    // Filter indices count from 1 and combo box rows from 0, so filter 3 is row 2.
    m_pTypeBox->setCurrentIndex(m_state.m_nFilterIndex - 1);
    // Set before ShowFolder, whose preview refresh reads the file name from m_state.
    if (!request.fileName.empty()) {
        m_state.m_strFileName = request.fileName;
        SetNameBox(request.fileName);
    }
    ShowFolder();

    // Connected after the controls are filled, so that setting them up calls none of these
    // handlers.
    connect(ok, &QPushButton::clicked, this, &CMyFileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CMyFileDialog::reject);
    connect(up, &QPushButton::clicked, this, [this] {
        m_state.SetFolder("..");
        ShowFolder();
    });
    m_pFolderBox->installEventFilter(this);
    connect(m_pList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list loses its current item. Moving onto a folder leaves the
        // typed name alone.
        if (item && !item->data(kFolderRole).toBool()) {
            OnFileNameChange(item->text().toStdString());
        }
    });
    connect(m_pList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OnItemActivated(item); });
    // textEdited reports typing only, so SetNameBox does not come back through here.
    connect(m_pNameBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.m_strFileName = text.toStdString();
        InvalidatePreview();
    });
    // Back from the row, counted from 0, to the filter index, counted from 1.
    connect(m_pTypeBox, &QComboBox::currentIndexChanged, this, [this](int index) { OnTypeChange(index + 1); });
    connect(m_pBrowse, &QPushButton::clicked, this, &CMyFileDialog::OnBrowseFiles);
}

// Enter in the folder box shows that folder; it never accepts the dialog.
bool CMyFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pFolderBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_state.SetFolder(m_pFolderBox->text().toStdString());
            ShowFolder();
            // Consuming the key matters: passed on, it would reach the dialog and press the
            // default Open or Save button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int CMyFileDialog::DoModal()
{
    m_state.SelectFilterPattern();
    return Services().DoModal(*this);
}

// Shows the folder of m_state as it now stands, so callers must change m_state first. Subfolders
// come before files.
void CMyFileDialog::ShowFolder()
{
    m_pFolderBox->setText(Qs(m_state.m_strFolder));
    CFolderListing listing;
    listing.Load(m_state.m_strFolder, m_state.ListPatterns());
    // Refilling must not report a new current item, which would reach OnFileNameChange and replace
    // the file name.
    const QSignalBlocker quiet(m_pList);
    m_pList->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const std::string& name : listing.Folders()) {
        // An item constructed with the list adds itself and belongs to it; clear deletes it.
        auto* item = new QListWidgetItem(folderIcon, Qs(name), m_pList);
        item->setData(kFolderRole, true);
    }
    for (const std::string& name : listing.Files()) {
        new QListWidgetItem(fileIcon, Qs(name), m_pList);
    }
    // The same file name may now mean a file in another folder, so the preview is looked up again.
    InvalidatePreview();
}

void CMyFileDialog::SetNameBox(const std::string& text)
{
    m_pNameBox->setText(Qs(text));
}

// Sets the caption at once but only schedules the painting; paintEvent then asks SelectedInfo
// again for the pixels. An unreadable file gets an empty caption.
void CMyFileDialog::InvalidatePreview()
{
    std::shared_ptr<const FileThumbnail> info = SelectedInfo();
    m_pInfo->setText(info && info->bReadable ? Qs(ThumbnailInfoText(info->nWidth, info->nHeight, info->nBits))
                                             : QString());
    m_pPreview->update();
}

std::shared_ptr<const FileThumbnail> CMyFileDialog::SelectedInfo()
{
    if (m_state.m_strFileName.empty()) {
        return nullptr;
    }
    // The name is resolved to a path through m_state, not against the process's current folder.
    return m_pCache->Get(m_state.PathOf(m_state.m_strFileName));
}

void CMyFileDialog::OnFileNameChange(const std::string& fileName)
{
    // m_state may answer with a different text to show; without one the box takes the name as
    // given.
    if (auto shown = m_state.OnFileNameChange(fileName)) {
        SetNameBox(*shown);
    } else {
        SetNameBox(fileName);
    }
    InvalidatePreview();
}

// The index counts from 1. The list is refilled even when the file name stays as it was.
void CMyFileDialog::OnTypeChange(int filterIndex)
{
    if (auto shown = m_state.OnTypeChange(filterIndex)) {
        SetNameBox(*shown);
    }
    ShowFolder();
}

void CMyFileDialog::OnPreviewClick(bool acceptIt)
{
    // Without a file name even a double click does nothing, so the empty preview cannot accept the
    // dialog.
    if (m_state.m_strFileName.empty()) {
        return;
    }
    SetNameBox(m_state.m_strFileName);
    // Three controls back from Browse: the name box.
    m_pNameBox->setFocus();
    // accept reads the name box, so the box must be filled before this call.
    if (acceptIt) {
        accept();
    }
}

void CMyFileDialog::OnBrowseFiles()
{
    CBrowseList list;
    // Built from the current folder, pattern and name with this dialog's cache. The list is
    // declared before the browse dialog that takes it and so outlives it.
    list.Build(m_state.m_strFolder, m_state.m_strPattern, m_state.m_strFileName, *m_pCache);
    if (list.m_items.empty()) {
        return;
    }
    CBrowseDialog browse(list, this);
    // Cancelling, or confirming with nothing selected, leaves the file name untouched.
    if (Services().DoModal(browse) != IDOK || browse.m_nSelected < 0) {
        return;
    }
    m_state.m_strFileName = list.m_items[static_cast<size_t>(browse.m_nSelected)].fileName;
    SetNameBox(m_state.m_strFileName);
    InvalidatePreview();
    m_pNameBox->setFocus();
}

void CMyFileDialog::OnItemActivated(QListWidgetItem* item)
{
    if (!item) {
        return;
    }
    // Activating a folder enters it; activating a file accepts the dialog with the text in the
    // name box.
    if (item->data(kFolderRole).toBool()) {
        m_state.SetFolder(item->text().toStdString());
        ShowFolder();
        return;
    }
    accept();
}

void CMyFileDialog::done(int result)
{
    // Accepting and cancelling both end here. An accepted "/a/b/c.tif" records "/a/b", which can
    // differ from the folder shown when a path was typed; otherwise the folder shown is recorded.
    LastFolder() = result == QDialog::Accepted && !m_state.m_strPath.empty()
                       ? std::filesystem::path(m_state.m_strPath).parent_path().string()
                       : m_state.m_strFolder;
    QDialog::done(result);
}

// The text in the box is what counts, not the selected item. Only the ok answer closes the dialog;
// the other outcomes leave it open for another try.
void CMyFileDialog::accept()
{
    using Accept = CFileDialogState::Accept;
    const std::string typed = m_pNameBox->text().toStdString();
    switch (m_state.OnOk(typed)) {
    case Accept::ok:
        QDialog::accept();
        return;
    case Accept::changedFolder:
        // The text named a folder, so it is cleared from the box and from m_state before that
        // folder is listed.
        m_pNameBox->clear();
        m_state.m_strFileName.clear();
        ShowFolder();
        return;
    case Accept::noFile:
        AppMessageBox(WithName(IDS_FILE_NOT_FOUND_CHECK, typed), MB_OK | MB_ICONEXCLAMATION);
        return;
    case Accept::noFolder:
        AppMessageBox(WithName(IDS_PATH_NOT_FOUND_CHECK, typed), MB_OK | MB_ICONEXCLAMATION);
        return;
    case Accept::confirmReplace:
        // After a yes, OnOk runs again with its second argument true. The dialog closes only if
        // that also answers ok, so another answer keeps it open.
        if (AppMessageBox(WithName(IDS_CONFIRM_REPLACE, m_state.m_strPath), MB_YESNO | MB_ICONEXCLAMATION) ==
                IDYES &&
            m_state.OnOk(typed, true) == Accept::ok) {
            QDialog::accept();
        }
        return;
    case Accept::empty:
        return;
    }
}

} // namespace corvale
