// The main frame's status bar: a stretching message pane and fixed panes by
// indicator id, each as wide as its initial text (the string of its id).
#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;
class QProgressBar;

namespace corvale {

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent);

    // 0 is the message pane; every other id a pane with its string as text.
    void SetIndicators(const std::vector<int>& ids);
    int GetCount() const { return int(m_panes.size()); }
    // Index of the pane of id, -1 when there is none.
    int CommandToIndex(int id) const;
    int GetItemID(int index) const;
    QString GetPaneText(int index) const;
    // update: redraw now, as a long operation does between rows.
    void SetPaneText(int index, const QString& text, bool update = true);
    void SetPaneWidth(int index, int width);
    int GetPaneWidth(int index) const;
    // Width of a text in the bar's font, as a pane sized for it would be.
    int TextWidth(const QString& text) const;
    QLabel* Pane(int index) const { return m_panes[size_t(index)].label; }

    // The progress display of long operations, in the message pane.
    void BeginProgress();
    void ShowProgress(const QString& text, int percent);
    void EndProgress();

private:
    struct PaneInfo {
        int id;
        QLabel* label;
    };
    std::vector<PaneInfo> m_panes;
    QProgressBar* m_pProgress = nullptr;
};

} // namespace corvale
