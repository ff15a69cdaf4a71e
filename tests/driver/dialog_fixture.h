// Headless stand-ins for a dialog's view and for the driver's user
// interface: controls kept by id, messages recorded, questions and file
// choosers answered from a script.
#pragma once

#include "driver/DriverDialog.h"
#include "driver/DriverUi.h"
#include "recording_ui.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvale::testing {

class CFakeView : public IDialogView {
public:
    std::string GetText(int id) const override { return Find(texts, id, std::string()); }
    void SetText(int id, const std::string& text) override { texts[id] = text; }
    int GetCheck(int id) const override { return Find(checks, id, 0); }
    void SetCheck(int id, int state) override { checks[id] = state; }
    int GetCurSel(int id) const override { return Find(selections, id, -1); }
    void SetCurSel(int id, int index) override { selections[id] = index; }
    void SetFocus(int id) override { focus = id; }
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }
    void ShowControl(int id, bool show) override { shown[id] = show; }
    void SetListItems(int id, const std::vector<std::string>& items) override
    {
        lists[id] = items;
        selections[id] = -1;
    }
    void EndDialog(int r) override { result = r; }
    void NextControl() override { ++nextControls; }
    void Invalidate() override { ++invalidated; }

    bool Enabled(int id) const { return Find(enabled, id, true); }
    bool Shown(int id) const { return Find(shown, id, true); }

    std::map<int, std::string> texts;
    std::map<int, int> checks;
    std::map<int, int> selections;
    std::map<int, bool> enabled;
    std::map<int, bool> shown;
    std::map<int, std::vector<std::string>> lists;
    int focus = 0;
    int result = 0;
    int nextControls = 0;
    int invalidated = 0;

private:
    template <class M, class V> static V Find(const M& map, int id, V fallback)
    {
        const auto it = map.find(id);
        return it == map.end() ? fallback : it->second;
    }
};

class CScriptedUi : public CRecordingUi {
public:
    bool AskYesNo(const std::string& text, int helpContext) override
    {
        questions.push_back(std::to_string(helpContext) + "\t" + text);
        return Next(answers, false);
    }
    int DoModal(CDriverDialog& dialog) override
    {
        ++modalRuns;
        return runDialog ? runDialog(dialog) : kIdCancel;
    }
    bool ChooseFile(const CFileChoice& choice, std::string& path) override
    {
        choices.push_back(choice);
        path = Next(files, std::string());
        return !path.empty();
    }
    void SetWaitCursor(bool on) override { waitCursor += on ? 1 : -1; }

    // The messages since the last call.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> m;
        m.swap(shown);
        return m;
    }

    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::deque<std::string> files; // an empty name cancels
    std::vector<CFileChoice> choices;
    std::function<int(CDriverDialog&)> runDialog;
    int modalRuns = 0;
    int waitCursor = 0;

private:
    template <class T> static T Next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace corvale::testing
