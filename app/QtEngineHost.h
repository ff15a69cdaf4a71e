// The engine's host in the program: progress in the main frame's status bar,
// Esc from the keyboard while a long operation runs, messages through the
// services, and label text drawn with Qt's fonts. Installed by main() before
// any engine call, removed before the QApplication goes.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>

#include "engine/EngineHost.h"
#include "app/StatusBar.h"
#include "engine/LabelRasterizer.h"

namespace corvale {



class CQtEngineHost : public QObject, public IEngineHost, public ILabelRasterizer {
    Q_OBJECT
public:
    CQtEngineHost();
    ~CQtEngineHost() override;

    // Where progress is drawn; null while there is no main frame.
    void SetStatusBar(CStatusBar* bar) { m_pStatusBar = bar; }
    // True while a long operation runs: input is held back and views paint
    // their last picture instead of composing a new one.
    bool IsBusy() const { return m_nBusy > 0; }

    // IEngineHost
    void BeginProgress(const std::string& caption) override;
    void ShowProgress(const std::string& text, int percent) override;
    void EndProgress() override;
    bool TakeKeyPress(bool& wasEsc) override;
    void ShowMessage(const std::string& text) override;

    // ILabelRasterizer
    bool MeasureText(const std::string& text, int& width, int& height) override;
    bool DrawText(const std::string& text, int width, int height, std::vector<uint8_t>& rows,
                  size_t& stride) override;

    // Installs this host for the engine (and the label bitmaps); Uninstall puts the headless one back.
    void Install();
    void Uninstall();

protected:
    // During a long operation: records key presses, swallows all user input.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PumpEvents();

    QPointer<CStatusBar> m_pStatusBar;
    int m_nBusy = 0;
    std::deque<bool> m_keyPresses; // pending presses: true for Esc
    std::chrono::steady_clock::time_point m_lastPump;
};

// The program's host; null before main() made it (tests make their own).
CQtEngineHost* QtEngineHost();

} // namespace corvale
