/*
 * Holds its windows only through the list of views; frames are derived from it by Frames()
 * whenever titles, numbers or closing need them. Views must enter and leave through AddView and
 * RemoveView, and OnCloseDocument ends the object's life.
 */
#include "app/Document.h"

#include <algorithm>
#include <filesystem>

#include "app/ChildFrame.h"
#include "app/DocTemplate.h"
#include "app/MirelApp.h"
#include "app/View.h"

namespace corvale {

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

bool CDocument::OnNewDocument()
{
    if (m_pDocTemplate != nullptr)
        SetTitle(m_pDocTemplate->NextUntitledName());
    m_strPathName.clear();
    return true;
}

bool CDocument::OnOpenDocument(const std::string&)
{
    return true;
}

// Frames() returns a separate list, so destroying frames cannot disturb the loop. The document
// must be on the heap, and callers must not touch it afterwards.
void CDocument::OnCloseDocument()
{
    // The frames go first; with the last view the document has no window left.
    for (CChildFrame* frame : Frames())
        frame->DestroyFrame();
    delete this;
}

bool CDocument::SaveModified()
{
    return true;
}

bool CDocument::CanCloseFrame(CChildFrame*)
{
    return SaveModified();
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    for (CChildFrame* frame : Frames())
        frame->OnUpdateFrameTitle(true);
}

void CDocument::SetPathName(const std::string& path, bool addToRecent)
{
    m_strPathName = path;
    SetTitle(std::filesystem::path(path).filename().string());
    if (addToRecent)
        theApp.AddToRecentFileList(path);
}

void CDocument::AddView(CView* view)
{
    m_views.push_back(view);
}

void CDocument::RemoveView(CView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CView* sender)
{
    // Loops over a copy, so a change to m_views during OnUpdate does not invalidate the iteration.
    for (CView* view : std::vector<CView*>(m_views))
        if (view != sender)
            view->OnUpdate(sender);
}

std::vector<CChildFrame*> CDocument::Frames() const
{
    std::vector<CChildFrame*> frames;
    for (CView* view : m_views) {
        // Several views can share one frame, as splitter panes do, hence the search before adding;
        // a view without a frame is skipped.
        CChildFrame* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    return frames;
}

void CDocument::UpdateFrameCounts()
{
    const std::vector<CChildFrame*> frames = Frames();
    // A lone frame gets 0, meaning no number; three frames get 1, 2 and 3.
    int number = frames.size() > 1 ? 1 : 0;
    for (CChildFrame* frame : frames) {
        frame->m_nWindow = number;
        if (number > 0)
            ++number;
        frame->OnUpdateFrameTitle(true);
    }
}

} // namespace corvale
