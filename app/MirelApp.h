// The application object: start-up and shutdown, the state many parts of the
// program share (current view, drawing colours, screen buffer, printer model),
// the document template and the recent files, the last-chance handler.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLineInfo.h"
#include "app/CommandRouter.h"
#include "app/DocTemplate.h"
#include "app/RecentFileList.h"
#include "app/ScreenBuffer.h"
#include "engine/BitmapInfo.h"

namespace corvale {

class CMainFrame;
class CMirelDoc;
class CMirelView;
class CPaletteDialog;
class CRasterImage;

class CMirelApp : public CCommandTarget {
public:
    CMirelApp();
    ~CMirelApp() override;
    CMirelApp(const CMirelApp&) = delete;
    CMirelApp& operator=(const CMirelApp&) = delete;

    // The arguments after the program's name, before InitInstance.
    void SetCommandLine(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    // Start-up; false ends the program (m_nExitCode says how).
    bool InitInstance();
    // After the message loop: stores the recent files; the process's exit status.
    int ExitInstance();
    // Called for any exception nothing caught: message 173, every document
    // closed without saving, exit status 255.
    [[noreturn]] static void TerminateHandler();

    // The About box, from the framework's About command and the tool bar.
    void OnAppAbout();
    void OnAboutButton();

    // A new document whose layer 0 is m_pPendingImage or a new blank image.
    CMirelDoc* CreateImageDocument();
    // The framework's document opening (File > Open, recent files).
    CMirelDoc* OpenDocumentFile(const std::string& path);
    void AddToRecentFileList(const std::string& path);
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    CDocTemplate& DocTemplate() { return m_docTemplate; }
    // Every document closed without asking to save.
    void CloseAllDocuments();
    // The router of the main frame; its chain ends at this object.
    CCommandRouter& Router();

    // A screen buffer of at least width x height 24-bit pixels; false (and the
    // old buffer kept) when memory runs out. Views call it before composing.
    bool EnsureScreenBuffer(int width, int height);
    // The frame's buffer for its display (screen size in device pixels, dpi).
    bool AllocDisplayBuffer(int horzRes, int vertRes, int dpiX, int dpiY);

    // The profile values the program keeps in Corvale.INI.
    static std::filesystem::path ProfileFile();
    void ReadColorsAndPrinter();
    // The destructor's writes; only when the colours were read in this run.
    void WritePenColors();

    // --- shared state ---------------------------------------------------------
    unsigned m_nStatusUnit : 4;
    int m_nScreenBufferSize = 0;
    std::unique_ptr<uint8_t[]> m_pScreenBits;
    BITMAPINFO m_screenInfo{};
    BITMAPINFO* m_pScreenInfo = &m_screenInfo;
    BITMAPINFOHEADER* m_pScreenHeader = &m_screenInfo.bmiHeader;
    RGBQUAD* m_pScreenPalette = m_screenInfo.bmiColors;
    CMirelView* m_pCurrentView = nullptr;
    CPaletteDialog* m_pPaletteDialog = nullptr;
    COLORREF m_crForeColor = 0x000000;
    COLORREF m_crBackColor = 0xFFFFFF;
    int m_nForeIndex = 0;
    int m_nBackIndex = 255;
    int m_nAltState = 0;
    int m_nNewWidth = 1000;
    int m_nNewHeight = 1000;
    int m_nNewBits = 8;
    int m_nNewDpi = 300;
    CMirelDoc* m_pNewDocument = nullptr;
    CRasterImage* m_pPendingImage = nullptr;
    int m_nPrinterModel = 2;

    // --- the framework's part -------------------------------------------------
    CMainFrame* m_pMainWnd = nullptr;
    int m_nExitCode = 0;
    // The command line's print switches: prints the opened document, true when
    // it was printed (PrintFromCommandLine unless a test puts another).
    std::function<bool(CMirelDoc& document, const CCommandLineInfo& info)> m_printFromCommandLine;

    // The Printer menu and the print button.
    void OnPrinterModel(int model);
    void OnUpdatePrinterModel(CCmdUI& ui, int model);
    void OnSendToPrinter();
    void OnUpdateSendToPrinter(CCmdUI& ui);

private:
    bool ProcessShellCommand(const CCommandLineInfo& info);
    void RegisterCommands();
    void OnOpenRecentFile(int id);

    std::vector<std::string> m_arguments;
    CDocTemplate m_docTemplate;
    CRecentFileList m_recentFiles;
    bool m_bColorsRead = false;
    // The swap file opened: the recent files and bar state may be written at exit.
    bool m_bStarted = false;
};

extern CMirelApp theApp;

} // namespace corvale
