// An engine host for tests: records what the engine shows and serves key
// presses from a queue. Installed for the lifetime of the object.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineHost.h"

namespace corvale {

class CRecordingHost : public IEngineHost {
public:
    static constexpr int kEsc = 27;

    CRecordingHost() { SetEngineHost(this); }
    ~CRecordingHost() override { SetEngineHost(nullptr); }
    CRecordingHost(const CRecordingHost&) = delete;
    CRecordingHost& operator=(const CRecordingHost&) = delete;

    void BeginProgress(const std::string& caption) override { begun.push_back(caption); }
    void ShowProgress(const std::string& text, int percent) override { shown.emplace_back(text, percent); }
    void EndProgress() override { ++ended; }
    bool TakeKeyPress(bool& wasEsc) override
    {
        wasEsc = false;
        if (keys.empty())
            return false;
        wasEsc = keys.front() == kEsc;
        keys.pop_front();
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::vector<std::string> begun;
    std::vector<std::pair<std::string, int>> shown;
    int ended = 0;
    std::deque<int> keys; // pending key presses, by key code
    std::vector<std::string> messages;
};

} // namespace corvale
