// Headless stand-ins for a dialog's view and for the driver's user
// interface: controls kept by id, messages recorded, questions and file
// choosers answered from a script.
#pragma once

#include "driver/DeviceLink.h"
#include "driver/DriverDialog.h"
#include "driver/DriverSettings.h"
#include "driver/DriverUi.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "recording_ui.h"
#include "resources/driver/DriverStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvale::testing {

// Lets a dialog's logic run without windows or a device. The logic writes its controls into
// CFakeView, which keeps them in maps by id, and sends its messages, questions and file choices to
// CScriptedUi, which records them and answers from queues that the test fills beforehand.
// DialogLogicTest installs that interface, a virtual clock and an emulated printer as the driver's
// globals, and takes them out again before they are destroyed. A test that needs another model or
// faults calls Use() before it exercises the dialog.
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
        // New items clear the selection, so SetCurSel has to follow SetListItems to have an
        // effect.
        selections[id] = -1;
    }
    void EndDialog(int r) override { result = r; }
    void NextControl() override { ++nextControls; }
    void Invalidate() override { ++invalidated; }

    // A control that was never touched counts as enabled, and likewise as shown below.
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
    // Looks up with find, so that reading an unknown id returns the fallback without adding an
    // entry a test might count.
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
        // Stored as help context, tab and text, so one comparison checks both.
        questions.push_back(std::to_string(helpContext) + "\t" + text);
        // With no answer left the reply is no.
        return Next(answers, false);
    }
    int DoModal(CDriverDialog& dialog) override
    {
        ++modalRuns;
        // Without a script the dialog closes as cancelled, but the run is still counted.
        return runDialog ? runDialog(dialog) : kIdCancel;
    }
    bool ChooseFile(const CFileChoice& choice, std::string& path) override
    {
        choices.push_back(choice);
        // An exhausted queue gives an empty name, which cancels just as a scripted one does; path
        // is overwritten either way.
        path = Next(files, std::string());
        return !path.empty();
    }
    // A running balance: it is back at 0 when every switch to the wait cursor has been undone.
    void SetWaitCursor(bool on) override { waitCursor += on ? 1 : -1; }

    // The messages since the last call.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> m;
        // Swapping with an empty vector hands over the messages and clears the record in one step.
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

// A dialog's logic with the scripted UI and a fake view, its own profile
// folder and the in-process emulated printer of the build in use.
class DialogLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile folder is set before Use() loads any settings, so they come from this empty
        // folder and not from the user's own.
        char pattern[] = "/tmp/corvale-dialog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ::setenv("CORVALE_PROFILE_DIR", m_folder.c_str(), 1);
        SetLanguage(Language::English);
        RegisterDriverStrings();
        SetDriverUi(&m_ui);
        SetClock(&m_clock);
        Use(kR920A);
    }
    void TearDown() override
    {
        // The links lead into the printer, so they are withdrawn before it is destroyed; clock and
        // interface follow, as the globals point at members of this fixture.
        SetPortLinks(nullptr);
        m_printer.reset();
        SetClock(nullptr);
        SetDriverUi(nullptr);
        UseLocaleLanguage();
        SelectModel(kR920A);
        theDriverSettings = CDriverSettings();
        std::filesystem::remove_all(m_folder);
    }

    // The build, its settings as its INI file holds them, and its printer.
    emulator::CPrinterEmulator& Use(const CModelProfile& model, std::initializer_list<emulator::Fault> faults = {},
                                    int faultCommand = -1)
    {
        // Use() may run again within a test, so the old printer is detached first. The reference
        // returned by an earlier call ends here.
        SetPortLinks(nullptr);
        m_printer.reset();
        // Selected before loading, because the settings belong to the active build.
        SelectModel(model);
        theDriverSettings = CDriverSettings();
        theDriverSettings.LoadBasic();
        theDriverSettings.LoadSystem();
        auto options = emulator::EmulatorOptions::ForModel(
            model.hasHeadCounts ? emulator::PrinterModel::TwelveHead : emulator::PrinterModel::FourHead);
        options.faults = faults;
        options.faultCommand = faultCommand;
        m_printer = std::make_unique<emulator::CPrinterEmulator>(options);
        // Kept in a member because SetPortLinks receives its address, which must stay valid after
        // this function returns.
        m_links = m_printer->Links();
        SetPortLinks(&m_links);
        return *m_printer;
    }

    // The commands with codes first to last the printer received.
    std::vector<emulator::Packet> Sent(uint8_t first, uint8_t last) const
    {
        std::vector<emulator::Packet> out;
        // The first byte of a packet is its command code. Both bounds are included, and the order
        // of arrival is kept.
        for (const auto& p : m_printer->Firmware().Commands())
            if (p[0] >= first && p[0] <= last)
                out.push_back(p);
        return out;
    }

    std::filesystem::path m_folder;
    CScriptedUi m_ui;
    CFakeView m_view;
    CVirtualClock m_clock;
    std::unique_ptr<emulator::CPrinterEmulator> m_printer;
    PortLinks m_links;
};

} // namespace corvale::testing
