// The library's exports. The task functions turn every failure into one
// message, the end of the task and a failure value; nothing thrown or
// allocated inside crosses to the caller.
#include "driver/QelInterface.h"

#include "driver/DriverSettings.h"
#include "driver/HeadBanks.h"
#include "driver/PrintSetupDlg.h"
#include "driver/PrintTask.h"
#include "driver/SetupOptions.h"
#include "driver/libraries/TaskGuard.h"
#include "driver/models/ModelProfile.h"

#include <cstring>

using namespace corvale;

namespace {

constexpr int kPrinterWidth = 1800;

struct CModeOther {
    int dpi;
    const char* name;
};
// Indexed directly by mode number, so the order is fixed. Both profiles share this table, whereas
// QelGetModeSpec and QelGetRes read the active profile.
constexpr CModeOther kModeOther[kModeCount] = {
    {200, "1   PASS"}, {200, "2   PASS"}, {200, "4-2 PASS"}, {200, "3   PASS"},
    {200, "6-3 PASS"}, {200, "4   PASS"}, {400, "4-2 PASS"},
};

bool IsMode(int mode)
{
    return mode >= 0 && mode < kModeCount;
}

} // namespace

extern "C" {

int QelGetModeCapacity(void)
{
    return kModeCount;
}

// The caller's buffer must hold the longest name and its terminator: "200 4-2 PASS" needs 13
// bytes. A mode out of range leaves it untouched.
void QelGetModeSpec(int mode, char* name)
{
    if (IsMode(mode) && name != nullptr)
        std::strcpy(name, ActiveModel().modeLongNames[mode]);
}

void QelGetModeOther(int mode, int* dpi, char* name)
{
    if (!IsMode(mode))
        return;
    // Either pointer may be null when the caller wants only the other value.
    if (dpi != nullptr)
        *dpi = kModeOther[mode].dpi;
    if (name != nullptr)
        std::strcpy(name, kModeOther[mode].name);
}

int QelGetMode(void)
{
    return theDriverSettings.m_nPrintMODE;
}

int QelSetMode(int mode)
{
    // Changes the value in memory only; QelSetMedia also saves its choice.
    theDriverSettings.m_nPrintMODE = mode;
    return mode;
}

void QelSetMedia(int media)
{
    if (media < 0 || media >= kMediaCount)
        return;
    theDriverSettings.m_nMediaNow = media;
    theDriverSettings.SaveMediaNow();
}

void QelSetXComp(int media, int mode, int value)
{
    if (!IsMode(mode) || media < 0 || media >= kMediaCount)
        return;
    // The settings take mode before media, the reverse of this export's parameters.
    theDriverSettings.SetXComp(mode, media, value);
    theDriverSettings.SaveXComp(mode, media);
}

void QelGetRes(double* x, double* y)
{
    const int mode = theDriverSettings.m_nPrintMODE;
    // QelSetMode stores any number, so the mode is checked before it indexes the profile; when it
    // is out of range, x and y keep the caller's values.
    if (!IsMode(mode))
        return;
    if (x != nullptr)
        *x = ActiveModel().modeResolutionX[mode];
    if (y != nullptr)
        *y = ActiveModel().modeResolutionY[mode];
}

int QelDriverSetOption(int flags)
{
    // Kept until QelDriverSet copies it into the dialog, so it must be set before that call.
    theSetupOptions = flags;
    return flags;
}

void QelDriverSet(void)
{
    // A failure here is shown without ending the task, unlike in the guarded functions below.
    try {
        CPrintSetupDlg dialog;
        dialog.m_nOptions = theSetupOptions;
        dialog.FromSettings(theDriverSettings);
        if (dialog.DoModal() != kIdOk)
            return;
        dialog.ToSettings(theDriverSettings);
        theDriverSettings.SaveBasic();
    } catch (...) {
        // Nothing thrown crosses to the caller.
        ReportCurrentFailure();
    }
}

int QelGetBidirection(void)
{
    return theDriverSettings.m_nBIDIRECTION;
}

int QelSetBidirection(int on)
{
    theDriverSettings.m_nBIDIRECTION = on;
    return on;
}

int QelGetOffset(void)
{
    return theDriverSettings.m_nPrintOffset;
}

int QelSetOffset(int offset)
{
    theDriverSettings.m_nPrintOffset = offset;
    return offset;
}

int QelGetPrinterWidth(void)
{
    return kPrinterWidth;
}

int QelGetPaperWidth(int* width)
{
    if (width != nullptr)
        *width = kPrinterWidth;
    return 1;
}

int QelStartTask(int width, int height)
{
    return GuardedTask(
        [&] {
            // Reaching the return means success; a throw becomes 0 here, not the -1 of the other
            // guarded exports.
            thePrintTask.Start(width, height);
            return 1;
        },
        0);
}

int QelCanWriteNext(void)
{
    return GuardedTask(
        [] {
            const int answer = thePrintTask.Pump();
            // End runs inside the guard, so if it throws, the failure is shown and the caller
            // still gets -1.
            if (answer == -1)
                thePrintTask.End();
            return answer;
        },
        -1);
}

int QelWriteOne(unsigned char** rows)
{
    return GuardedTask(
        [&] {
            // A null argument is replaced by four null row pointers, so WriteRow receives an array
            // in either case.
            const unsigned char* const blank[4] = {};
            thePrintTask.WriteRow(rows != nullptr ? rows : blank);
            return 1;
        },
        -1);
}

int QelTaskFlush(void)
{
    return GuardedTask([] { return thePrintTask.Flush(); }, -1);
}

int QelCancelTask(void)
{
    try {
        thePrintTask.End();
    } catch (...) {
        ReportCurrentFailure();
        // The ending closed the port and freed the buffers; this finds nothing left.
        EndTaskAfterFailure();
    }
    // The answer is 1 even when End threw; the failure has been shown by then.
    return 1;
}

int QelCommand(int op, int bank, unsigned char* buffer)
{
    return HeadBankCommand(op, bank, buffer);
}

} // extern "C"
