/*
 * Connects the engine to the Qt session: progress goes to the status bar, key presses reach the
 * engine through a queue, and label text becomes one-bit rows. While at least one operation is
 * open, an application-wide event filter swallows user input and queues the key presses. The
 * engine's polls through TakeKeyPress also run the event loop, so windows repaint without a second
 * thread. BeginProgress and EndProgress must be paired, since the filter and the wait cursor last
 * until the outermost operation ends.
 */
#include "app/QtEngineHost.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "app/AppServices.h"
#include "app/StatusBar.h"
#include "engine/LabelBitmap.h"

namespace corvale {

namespace {

CQtEngineHost* theQtHost = nullptr;

// Draining the window system once per row would cost more than the rows;
// this keeps Esc and repainting prompt.
constexpr auto kPumpInterval = std::chrono::milliseconds(40);

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The size is in pixels, not points, so labels do not change with the screen's resolution.
// Measuring and drawing both take the font from here; a difference would make the text miss its
// measured box.
QFont LabelFont()
{
    QFont font(QString::fromLatin1(kLabelFontFace));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kLabelFontHeight);
    font.setWeight(QFont::Weight(kLabelFontWeight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

CQtEngineHost::CQtEngineHost() = default;

CQtEngineHost::~CQtEngineHost()
{
    Uninstall();
}

CQtEngineHost* QtEngineHost()
{
    return theQtHost;
}

void CQtEngineHost::Install()
{
    SetEngineHost(this);
    SetLabelRasterizer(this);
    theQtHost = this;
}

void CQtEngineHost::Uninstall()
{
    // A host that is no longer the current one changes nothing, so destroying it does not remove
    // its successor.
    if (theQtHost != this)
        return;
    SetEngineHost(nullptr);
    SetLabelRasterizer(nullptr);
    theQtHost = nullptr;
}

void CQtEngineHost::BeginProgress(const std::string&)
{
    // Operations may nest: only the outermost one installs the filter and cursor and drops old key
    // presses. An inner one just raises the count.
    if (m_nBusy++ == 0) {
        m_keyPresses.clear();
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The first poll looks at the queue at once.
        m_lastPump = {};
    }
    if (m_pStatusBar)
        m_pStatusBar->BeginProgress();
}

void CQtEngineHost::ShowProgress(const std::string& text, int percent)
{
    if (m_pStatusBar)
        m_pStatusBar->ShowProgress(QString::fromStdString(text), percent);
}

void CQtEngineHost::EndProgress()
{
    // An end without a beginning is ignored, which keeps the count from going below zero.
    if (m_nBusy == 0)
        return;
    if (m_pStatusBar)
        m_pStatusBar->EndProgress();
    if (--m_nBusy == 0) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        m_keyPresses.clear();
    }
}

void CQtEngineHost::PumpEvents()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < kPumpInterval)
        return;
    // Stamped before the events run: a handler that polls again within the interval returns at
    // once instead of nesting another event loop.
    m_lastPump = now;
    // Paint and window-system events go through; the filter takes the input.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool CQtEngineHost::TakeKeyPress(bool& wasEsc)
{
    wasEsc = false;
    // The queue is refilled only when it is empty, and only during an operation, because otherwise
    // the filter is not there to record anything. Each call hands out one press, oldest first;
    // false means none was waiting.
    if (m_nBusy > 0 && m_keyPresses.empty())
        PumpEvents();
    if (m_keyPresses.empty())
        return false;
    wasEsc = m_keyPresses.front();
    m_keyPresses.pop_front();
    return true;
}

bool CQtEngineHost::eventFilter(QObject* watched, QEvent* event)
{
    if (m_nBusy == 0 || !IsUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    // Taken at its first delivery and accepted, so that it does not travel on
    // to the parents and is counted once.
    if (event->type() == QEvent::KeyPress)
        m_keyPresses.push_back(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape);
    event->accept();
    return true;
}

void CQtEngineHost::ShowMessage(const std::string& text)
{
    AppMessageBox(text, MB_OK);
}

bool CQtEngineHost::MeasureText(const std::string& text, int& width, int& height)
{
    const QFontMetrics metrics(LabelFont());
    width = metrics.horizontalAdvance(QString::fromStdString(text));
    height = metrics.height();
    return width >= 0 && height > 0;
}

bool CQtEngineHost::DrawText(const std::string& text, int width, int height, std::vector<uint8_t>& rows,
                             size_t& stride)
{
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    image.fill(0);
    {
        // The scope ends the painter before the pixels are read below.
        QPainter painter(&image);
        painter.setFont(LabelFont());
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(text));
    }
    // Eight pixels share a byte, the leftmost in the highest bit, and rows are padded to whole
    // bytes only. A width of 10 gives (10 + 7) / 8 = 2 bytes, and the pixel at x = 9 sets 0x40 in
    // the second one. Smoothed edges are cut at half brightness, 128.
    stride = (size_t(width) + 7) / 8;
    rows.assign(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        uint8_t* out = rows.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            if (line[x] >= 128)
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    return true;
}

} // namespace corvale
