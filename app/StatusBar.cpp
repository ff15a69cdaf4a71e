/*
 * Keeps the labels of the bar in m_panes, in the order of the ids, and lets the public calls reach
 * them by index. SetIndicators has to run first, since until then the lookups find nothing and
 * text set is dropped. A long operation calls BeginProgress, then ShowProgress per step, then
 * EndProgress; the progress bar made by the first run is hidden and used again.
 */
#include "app/StatusBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include "platform/StringTable.h"

namespace corvale {

namespace {

// The sunken frame and the pane's inner margin on both sides.
constexpr int kPaneMargin = 8;
constexpr int kProgressWidth = 160;

} // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(true);
}

void CStatusBar::SetIndicators(const std::vector<int>& ids)
{
    // removeWidget takes a label off the bar without deleting it, so each one is deleted here
    // before the list is rebuilt.
    for (PaneInfo& pane : m_panes) {
        removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();
    for (int id : ids) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_panes.push_back({id, label});
        if (id == 0) {
            // A minimum of one pixel lets the stretching pane shrink below its text, so a long
            // message cannot force the window wider.
            label->setMinimumWidth(1);
            addWidget(label, 1);
        } else {
            const QString text = QString::fromStdString(LoadString(id));
            label->setText(text);
            // The pane is already in m_panes, which SetPaneWidth needs to find it by index.
            SetPaneWidth(int(m_panes.size()) - 1, TextWidth(text));
            addPermanentWidget(label);
        }
    }
}

int CStatusBar::CommandToIndex(int id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return int(i);
    return -1;
}

int CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].id : -1;
}

QString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].label->text() : QString();
}

void CStatusBar::SetPaneText(int index, const QString& text, bool update)
{
    if (index < 0 || index >= GetCount())
        return;
    QLabel* label = m_panes[size_t(index)].label;
    if (index == 0)
        clearMessage(); // a prompt shown over the message pane gives way
    if (label->text() != text)
        label->setText(text);
    if (update)
        label->repaint();
}

int CStatusBar::TextWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text) + kPaneMargin;
}

void CStatusBar::SetPaneWidth(int index, int width)
{
    // Index 0 is passed over so that the stretching pane gets no fixed width.
    if (index > 0 && index < GetCount())
        m_panes[size_t(index)].label->setFixedWidth(width);
}

int CStatusBar::GetPaneWidth(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].label->width() : 0;
}

void CStatusBar::BeginProgress()
{
    if (m_pProgress == nullptr) {
        m_pProgress = new QProgressBar(this);
        m_pProgress->setObjectName(QStringLiteral("progress"));
        m_pProgress->setRange(0, 100);
        m_pProgress->setTextVisible(false);
        m_pProgress->setFixedWidth(kProgressWidth);
        insertWidget(1, m_pProgress);
    }
    m_pProgress->setValue(0);
    m_pProgress->show();
    clearMessage();
}

void CStatusBar::ShowProgress(const QString& text, int percent)
{
    if (!m_panes.empty())
        SetPaneText(0, text, false);
    if (m_pProgress != nullptr)
        m_pProgress->setValue(percent);
    // Repaints at once, without waiting for the event loop, which a long operation keeps from
    // running.
    repaint();
}

void CStatusBar::EndProgress()
{
    if (m_pProgress != nullptr)
        m_pProgress->hide();
    if (!m_panes.empty())
        SetPaneText(0, QString());
}

} // namespace corvale
