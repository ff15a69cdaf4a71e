// The image file dialog of File > Open, Save Layer As and Layer > Load: a
// folder list filtered by the selected file type, the file name box kept in
// step with the type, and below them a 120 x 120 preview of the selected
// file's thumbnail with its size and depth, and the Browse button. The
// folder shown is the dialog's own; the process's current folder never
// changes.
#pragma once

#include <QDialog>
#include <QWidget>

#include "app/AppServices.h"
#include "app/ThumbnailCache.h"
#include "app/dialogs/FileDialogState.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace corvale {

class CMyFileDialog;

// The preview area: grey, with the thumbnail centred; a click puts the
// file's name into the name box, a double click also accepts it.
class CPreviewArea : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewArea(CMyFileDialog& dialog);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CMyFileDialog& m_dialog;
};

class CMyFileDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 139;
    static constexpr int kPreviewSide = 120;
    static inline const QRect kPreviewRect{30, 250, kPreviewSide, kPreviewSide};

    explicit CMyFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

    // The selected filter's pattern, then the dialog through the services.
    int DoModal();
    // The chosen file and filter once accepted.
    std::string GetPathName() const { return m_state.m_strPath; }
    int GetFilterIndex() const { return m_state.m_nFilterIndex; }

    // The thumbnails of every file dialog of the session.
    static CThumbnailCache& SharedThumbnails();
    // The folder the last image dialog was left in; a dialog without an
    // initial folder opens there.
    static std::string& LastFolder();
    void SetThumbnailCache(CThumbnailCache& cache) { m_pCache = &cache; }

    void OnFileNameChange(const std::string& fileName);
    void OnTypeChange(int filterIndex);
    void OnBrowseFiles();
    // The preview area's clicks.
    void OnPreviewClick(bool accept);
    // The information of the selected or typed file (nothing when none).
    std::shared_ptr<const FileThumbnail> SelectedInfo();

    CFileDialogState& State() { return m_state; }

public slots:
    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFolder();
    void SetNameBox(const std::string& text);
    void InvalidatePreview();
    void OnItemActivated(QListWidgetItem* item);

    CFileDialogState m_state;
    CThumbnailCache* m_pCache;
    QLineEdit* m_pFolderBox = nullptr;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pNameBox = nullptr;
    QComboBox* m_pTypeBox = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLabel* m_pInfo = nullptr;
    CPreviewArea* m_pPreview = nullptr;
};

} // namespace corvale
