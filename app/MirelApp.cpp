/*
 * Runs the application from start to exit: opens the tile cache, builds the main window, acts on
 * the command line, then loads the pen colours and printer model from the profile. InitInstance
 * must come first, since it reads the recent files and sets the two flags that later decide what
 * is written back: m_bStarted for the recent file list in ExitInstance, m_bColorsRead for the
 * colours in the destructor. Menu commands registered in the constructor act on the same members.
 * The screen buffer and its bitmap header are also kept here.
 */
#include "app/MirelApp.h"

#include <QApplication>
#include <exception>

#include "app/AboutDialog.h"
#include "app/AppServices.h"
#include "app/GlobalHelper.h"
#include "app/MainFrame.h"
#include "app/MirelDoc.h"
#include "app/PrintPages.h"
#include "app/printing/PlanePrintJob.h"
#include "app/printing/PrinterModels.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// The printer model, read at start-up and written by the Printer menu.
constexpr char kPrinterSection[] = "Printer";
constexpr char kPrinterModelKey[] = "Model";

// ZivezoLayer/TypeSel, written at every start.
constexpr int kTypeSel = 4;

// A colour byte from the profile: any integer taken modulo 256 (-1 gives 255, 300 gives 44).
uint8_t ColorByte(int value)
{
    // Conversion to unsigned is defined for negative values, so the mask gives the same byte on
    // every compiler.
    return uint8_t(unsigned(value) & 0xFFu);
}

// A palette index from the profile: -1 (none) for any negative value.
int ColorIndex(int value)
{
    return value < 0 ? -1 : value;
}

// Packs three profile values with red in the lowest byte: 255, 128 and 0 give 0x000080FF. The
// default stands in for each missing channel separately, so 255 with no stored keys yields white,
// 0xFFFFFF.
COLORREF ReadColor(const std::filesystem::path& profile, const char* r, const char* g, const char* b,
                   int defaultValue)
{
    const uint8_t red = ColorByte(profile::GetInt(profile, "PenColor", r, defaultValue));
    const uint8_t green = ColorByte(profile::GetInt(profile, "PenColor", g, defaultValue));
    const uint8_t blue = ColorByte(profile::GetInt(profile, "PenColor", b, defaultValue));
    return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}

} // namespace

CMirelApp::CMirelApp() : m_nStatusUnit(0), m_recentFiles(kRecentFileCount)
{
    RegisterAppStrings();
    RegisterCommands();
}

// The colours are saved here and not in ExitInstance; WritePenColors does nothing if they were
// never read.
CMirelApp::~CMirelApp()
{
    m_pScreenBits.reset();
    m_nScreenBufferSize = 0;
    WritePenColors();
}

std::filesystem::path CMirelApp::ProfileFile()
{
    return profile::ProfilePath("Corvale.INI");
}

void CMirelApp::RegisterCommands()
{
    // The range includes its last id, hence the minus one.
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1,
                   [this](int id) { OnOpenRecentFile(id); });
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1, [this](CCmdUI& ui) {
        // With three files listed, offsets 0 to 2 are enabled and the rest greyed.
        ui.Enable(ui.m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.GetCount());
    });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_ABOUT_BUTTON, [this] { OnAboutButton(); });
    // One handler per model: the ids are no range.
    for (int model = 0; model < kPrinterModelCount; ++model) {
        const int id = kPrinterModels[size_t(model)].commandId;
        // The model is captured by value, so each handler keeps its own index after the loop
        // variable is gone.
        OnCommand(id, [this, model] { OnPrinterModel(model); });
        OnUpdateCommand(id, [this, model](CCmdUI& ui) { OnUpdatePrinterModel(ui, model); });
    }
    OnCommand(ID_PRINT, [this] { OnSendToPrinter(); });
    OnUpdateCommand(ID_PRINT, [this](CCmdUI& ui) { OnUpdateSendToPrinter(ui); });
}

void CMirelApp::OnAppAbout()
{
    CAboutDialog about(m_pMainWnd);
    Services().DoModal(about);
}

void CMirelApp::OnAboutButton()
{
    OnAppAbout();
}

// Stored at once, because WritePenColors does not save the printer model at exit.
void CMirelApp::OnPrinterModel(int model)
{
    m_nPrinterModel = model;
    profile::WriteInt(ProfileFile(), kPrinterSection, kPrinterModelKey, model);
}

void CMirelApp::OnUpdatePrinterModel(CCmdUI& ui, int model)
{
    ui.SetCheck(m_nPrinterModel == model ? 1 : 0);
}

void CMirelApp::OnSendToPrinter()
{
    thePrintJob.SendToPrinter(theHelper.GetViewDocument(nullptr));
}

void CMirelApp::OnUpdateSendToPrinter(CCmdUI& ui)
{
    // The command is enabled by the result of SetPlanes for the same document that OnSendToPrinter
    // would print.
    ui.Enable(thePrintJob.SetPlanes(theHelper.GetViewDocument(nullptr)));
}

// False means that no message loop should follow: either start-up failed, with exit code 1, or a
// print command has run, with the exit code telling whether it succeeded.
bool CMirelApp::InitInstance()
{
    RegisterAppStrings();
    m_nExitCode = 0;
    m_bStarted = false;
    m_bColorsRead = false;
    // The profile's recent files (eight).
    m_recentFiles.ReadList(ProfileFile());

    // Without a swap file no image can be held: one message, and no window.
    bool swapOpen = false;
    // The flag is set only after Init returns, so any exception leaves it false and start-up stops
    // below.
    RunGuarded([&] {
        try {
            theTileCache.Init();
            swapOpen = true;
        } catch (const CFileException&) {
            AppMessageBox(IDS_NO_SWAP_FILE, MB_ICONHAND);
        }
    });
    if (!swapOpen) {
        m_nExitCode = 1;
        return false;
    }
    // From here ExitInstance writes the recent file list back, even if creating the frame fails.
    m_bStarted = true;

    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->OnCreate()) {
        // The pointer is cleared along with the delete because other methods test it before
        // rebuilding the menus.
        delete frame;
        m_pMainWnd = nullptr;
        m_nExitCode = 1;
        return false;
    }

    CCommandLineInfo info;
    info.ParseCommandLine(m_arguments);
    // A print function assigned before start-up is kept; the standard one only fills an empty
    // slot.
    if (!m_printFromCommandLine)
        m_printFromCommandLine = PrintFromCommandLine;
    // This comes before the colours are read, so a print run ends without rewriting them.
    if (!ProcessShellCommand(info))
        return false;

    ReadColorsAndPrinter();

    frame->showMaximized();
    frame->Router().UpdateAll();

    std::set_terminate(TerminateHandler);
    return true;
}

void CMirelApp::ReadColorsAndPrinter()
{
    const std::filesystem::path profile = ProfileFile();
    // The Part's order of reads and the one write.
    const uint8_t fr = ColorByte(profile::GetInt(profile, "PenColor", "Fr", 0));
    const uint8_t fg = ColorByte(profile::GetInt(profile, "PenColor", "Fg", 0));
    const uint8_t fb = ColorByte(profile::GetInt(profile, "PenColor", "Fb", 0));
    m_crForeColor = COLORREF(fr) | COLORREF(fg) << 8 | COLORREF(fb) << 16;
    profile::WriteInt(profile, "ZivezoLayer", "TypeSel", kTypeSel);
    m_crBackColor = ReadColor(profile, "Br", "Bg", "Bb", 255);
    m_nBackIndex = ColorIndex(profile::GetInt(profile, "PenColor", "BIndex", 255));
    m_nForeIndex = ColorIndex(profile::GetInt(profile, "PenColor", "FIndex", 0));
    m_nPrinterModel = profile::GetInt(profile, kPrinterSection, kPrinterModelKey, 2);
    // Set last, once every value the destructor writes back has been loaded.
    m_bColorsRead = true;
}

void CMirelApp::WritePenColors()
{
    // A run that never read the colours must not replace the stored ones.
    if (!m_bColorsRead)
        return;
    // Clearing the flag makes a second call harmless: it writes nothing.
    m_bColorsRead = false;
    const std::filesystem::path profile = ProfileFile();
    // Reverses the packing: 0x000080FF is stored as 255, 128 and 0. The shift binds tighter than
    // the mask, so no brackets are needed.
    profile::WriteInt(profile, "PenColor", "Fr", int(m_crForeColor & 0xFF));
    profile::WriteInt(profile, "PenColor", "Fg", int(m_crForeColor >> 8 & 0xFF));
    profile::WriteInt(profile, "PenColor", "Fb", int(m_crForeColor >> 16 & 0xFF));
    profile::WriteInt(profile, "PenColor", "Br", int(m_crBackColor & 0xFF));
    profile::WriteInt(profile, "PenColor", "Bg", int(m_crBackColor >> 8 & 0xFF));
    profile::WriteInt(profile, "PenColor", "Bb", int(m_crBackColor >> 16 & 0xFF));
    profile::WriteInt(profile, "PenColor", "BIndex", m_nBackIndex);
    profile::WriteInt(profile, "PenColor", "FIndex", m_nForeIndex);
}

// Returns true to go on to the main window, false to end the program.
bool CMirelApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Printed without showing the main window; the program then ends.
        CMirelDoc* document = info.m_strFileName.empty() ? nullptr : OpenDocumentFile(info.m_strFileName);
        // Starts as false, so an empty file name, a document that did not open or an absent print
        // function all lead to exit code 1.
        bool printed = false;
        if (document != nullptr && m_printFromCommandLine)
            RunGuarded([&] { printed = m_printFromCommandLine(*document, info); });
        // A file that did not open or print ends the program with a failure.
        if (!printed)
            m_nExitCode = 1;
        return false;
    }
    default:
        // No default command: a file name alone opens nothing.
        return true;
    }
}

int CMirelApp::ExitInstance()
{
    if (m_bStarted)
        m_recentFiles.WriteList(ProfileFile());
    return m_nExitCode;
}

void CMirelApp::TerminateHandler()
{
    // Each step has its own try block, so a failing message box does not keep the documents from
    // being closed.
    try {
        AppMessageBox(IDS_ILLEGAL_OPERATION, MB_ICONHAND);
    } catch (...) {
    }
    try {
        theApp.CloseAllDocuments();
    } catch (...) {
    }
    // A terminate handler must not return, so the process ends here.
    std::exit(-1);
}

void CMirelApp::CloseAllDocuments()
{
    m_docTemplate.CloseAllDocuments();
}

// Needs an existing main window; the pointer is not tested.
CCommandRouter& CMirelApp::Router()
{
    return m_pMainWnd->Router();
}

CMirelDoc* CMirelApp::OpenDocumentFile(const std::string& path)
{
    // A null result covers both a failed open and a document of another class.
    return dynamic_cast<CMirelDoc*>(m_docTemplate.OpenDocumentFile(path));
}

void CMirelApp::AddToRecentFileList(const std::string& path)
{
    m_recentFiles.Add(path);
    if (m_pMainWnd != nullptr)
        m_pMainWnd->RebuildMenus();
}

void CMirelApp::OnOpenRecentFile(int id)
{
    const int index = id - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_recentFiles.GetCount())
        return;
    // A copy, so the path stays valid if opening the document changes the list.
    const std::string path = m_recentFiles[index];
    if (OpenDocumentFile(path) == nullptr) {
        // A file that no longer opens leaves the list.
        m_recentFiles.Remove(index);
        if (m_pMainWnd != nullptr)
            m_pMainWnd->RebuildMenus();
    }
}

// A pending image takes precedence and skips the size and depth checks, which apply only to the
// values for a new, empty image.
CMirelDoc* CMirelApp::CreateImageDocument()
{
    if (m_pPendingImage != nullptr) {
        m_pPendingImage->m_bModified = 1;
    } else {
        if (m_nNewWidth < 1 || m_nNewHeight < 1) {
            AppMessageBox(IDS_TOO_SMALL_SIZE);
            return nullptr;
        }
        if (m_nNewBits != 1 && m_nNewBits != 8 && m_nNewBits != 24) {
            AppMessageBox(IDS_INCORRECT_BIT_COUNT);
            return nullptr;
        }
    }
    // Cleared first, so that an open that produces no document returns null and not the previous
    // one.
    m_pNewDocument = nullptr;
    m_docTemplate.OpenNewDocument();
    return m_pNewDocument;
}

bool CMirelApp::EnsureScreenBuffer(int width, int height)
{
    return GrowScreenBuffer(m_pScreenBits, m_nScreenBufferSize, ScreenBufferBytes(width, height));
}

// Sizes the buffer for a display and fills in the fixed header fields. Width, height and bit count
// are not set here.
bool CMirelApp::AllocDisplayBuffer(int horzRes, int vertRes, int dpiX, int dpiY)
{
    const uint64_t size = DisplayBufferBytes(horzRes, vertRes);
    // A buffer that is already large enough is kept, so it does not shrink for a smaller display.
    if (m_pScreenBits && size <= uint64_t(m_nScreenBufferSize))
        return true;
    // The old block is released before the new one is requested, so both are never held at once;
    // its contents are lost.
    m_pScreenBits.reset();
    m_nScreenBufferSize = 0;
    if (!GrowScreenBuffer(m_pScreenBits, m_nScreenBufferSize, size)) {
        ReportOutOfMemory(CMemoryException());
        return false;
    }
    // These point into a member of this object, so they own nothing and must not be freed.
    m_pScreenInfo = &m_screenInfo;
    m_pScreenHeader = &m_screenInfo.bmiHeader;
    m_pScreenPalette = m_screenInfo.bmiColors;
    BITMAPINFOHEADER& header = m_screenInfo.bmiHeader;
    // The size in bytes of BITMAPINFOHEADER.
    header.biSize = 40;
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    // Zero is allowed for uncompressed BI_RGB bitmaps.
    header.biSizeImage = 0;
    header.biXPelsPerMeter = PixelsPerMetre(dpiX);
    header.biYPelsPerMeter = PixelsPerMetre(dpiY);
    // Zero means the full palette for the bit depth, and below, that all its colours matter.
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    return true;
}

} // namespace corvale
