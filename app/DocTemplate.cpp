/*
 * Creates documents with their windows and keeps the list of those that are open. Both opening
 * paths make the document, then its frame, then load or initialise the content, and update the
 * views last, when there is something to show. A failure after the frame exists is undone through
 * OnCloseDocument. The main window is told after a successful opening and whenever RemoveDocument
 * takes one off the list.
 */
#include "app/DocTemplate.h"

#include <algorithm>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"

namespace corvale {

CDocTemplate::~CDocTemplate()
{
    // Documents still listed lose their back pointer, so none refers to a template that is gone.
    for (CDocument* document : m_documents)
        document->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    auto* document = new CMirelDoc;
    document->m_pDocTemplate = this;
    m_documents.push_back(document);
    return document;
}

CChildFrame* CDocTemplate::CreateNewFrame(CDocument* document)
{
    CMainFrame* main = theApp.m_pMainWnd;
    if (main == nullptr)
        return nullptr;
    auto* frame = new CChildFrame(document);
    // The frame joins the main window before its splitter is made. If either step fails,
    // DestroyFrame takes it out again and the caller gets null.
    if (!main->AddChildFrame(frame) || !frame->OnCreateClient()) {
        frame->DestroyFrame();
        return nullptr;
    }
    document->UpdateFrameCounts();
    return frame;
}

CDocument* CDocTemplate::OpenNewDocument()
{
    CDocument* document = CreateNewDocument();
    CChildFrame* frame = CreateNewFrame(document);
    if (frame == nullptr) {
        delete document;
        return nullptr;
    }
    if (!document->OnNewDocument()) {
        document->OnCloseDocument();
        return nullptr;
    }
    frame->InitialUpdateFrame();
    DocumentCountChanged();
    return document;
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path)
{
    CDocument* document = CreateNewDocument();
    CChildFrame* frame = CreateNewFrame(document);
    if (frame == nullptr) {
        delete document;
        return nullptr;
    }
    if (!document->OnOpenDocument(path)) {
        // The document reported why; no window of it remains.
        document->OnCloseDocument();
        DocumentCountChanged();
        return nullptr;
    }
    // Set only once loading has succeeded, and before InitialUpdateFrame, which builds the window
    // title from the document.
    document->SetPathName(path);
    frame->InitialUpdateFrame();
    DocumentCountChanged();
    return document;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    auto it = std::find(m_documents.begin(), m_documents.end(), document);
    // A document not on the list, or already removed, changes nothing and sends no notice.
    if (it == m_documents.end())
        return;
    // Erased before the notice goes out, so the main window finds the shorter list.
    m_documents.erase(it);
    document->m_pDocTemplate = nullptr;
    DocumentCountChanged();
}

void CDocTemplate::CloseAllDocuments()
{
    // Ends only because closing a document takes it off this list; the last one is read afresh
    // each round, as no iterator would survive the removal.
    while (!m_documents.empty()) {
        CDocument* document = m_documents.back();
        document->SaveModified();
        document->OnCloseDocument();
    }
}

std::string CDocTemplate::NextUntitledName()
{
    // The template string's second field is the document's name.
    const std::string text = LoadString(IDR_DOCUMENT);
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    // For "Lumo\nDoc\nX" the breaks are at 4 and 8, so three characters from 5 give "Doc". Without
    // a second break the count becomes huge and the rest of the string is taken; without a first,
    // the name is the number alone.
    const std::string name = first == std::string::npos ? std::string() : text.substr(first + 1, second - first - 1);
    return name + std::to_string(++m_nUntitledCount);
}

void CDocTemplate::DocumentCountChanged()
{
    if (theApp.m_pMainWnd != nullptr)
        theApp.m_pMainWnd->OnDocumentsChanged();
}

} // namespace corvale
