// What the engine needs of the program that hosts it: the status bar where
// progress is drawn, the keyboard queue for Esc, and message boxes. The engine
// never includes Qt; the program installs its own host.
#pragma once

#include <string>

namespace corvale {

class IEngineHost {
public:
    virtual ~IEngineHost() = default;

    // Wait cursor on and the progress area prepared; caption may be empty.
    virtual void BeginProgress(const std::string& caption) = 0;
    // Draws the progress text and moves the bar to percent (0..100).
    virtual void ShowProgress(const std::string& text, int percent) = 0;
    // Progress area given back to the status bar, wait cursor off.
    virtual void EndProgress() = 0;
    // Removes at most one pending key press; answers whether there was one and
    // sets wasEsc when it was Esc. Only presses count: the release of a key
    // (say Esc, held when the operation began) is no key press.
    virtual bool TakeKeyPress(bool& wasEsc) = 0;
    // Modal message box with an OK button; returns when it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
};

// The host in use. Until one is set, a headless host writes messages to
// standard error and never reports Esc.
IEngineHost& EngineHost();
void SetEngineHost(IEngineHost* host);

} // namespace corvale
