// Services for tests: records every message box, answers from queues, fills
// in modal dialogs through a callback, never touches a screen or the desktop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/AppServices.h"

namespace corvale::test {

struct RecordedMessage {
    std::string text;
    unsigned type;
};

class RecordingServices : public IAppServices {
public:
    int MessageBox(const std::string& text, unsigned type) override
    {
        messages.push_back({text, type});
        if (onMessage)
            onMessage(text, type);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        const unsigned buttons = type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    int DoModal(QDialog& dialog) override
    {
        ++modalCount;
        // Without a callback a dialog is cancelled, as a user closing it would.
        return onModal ? onModal(dialog) : IDCANCEL;
    }
    bool ChooseFile(FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        if (fileChoices.empty())
            return false;
        const std::string choice = fileChoices.front();
        fileChoices.pop_front();
        if (choice.empty())
            return false; // Cancel
        request.fileName = choice;
        return true;
    }
    void StartCalculator() override { ++calculatorCount; }
    void Beep() override { ++beepCount; }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages)
            texts.push_back(m.text);
        return texts;
    }

    std::vector<RecordedMessage> messages;
    std::deque<int> answers;            // next message-box answers
    std::deque<std::string> fileChoices; // next chosen paths; "" cancels
    std::vector<FileDialogRequest> fileRequests;
    std::function<int(QDialog&)> onModal;
    std::function<void(const std::string&, unsigned)> onMessage;
    int modalCount = 0;
    int calculatorCount = 0;
    int beepCount = 0;
};

} // namespace corvale::test
