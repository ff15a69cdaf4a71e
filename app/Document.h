// The framework's document: a title, a path, its views, and the life cycle
// the document template drives (new, open, close). CMirelDoc derives from it.
#pragma once

#include <string>
#include <vector>

#include "app/CommandRouter.h"

namespace corvale {

class CChildFrame;
class CDocTemplate;
class CView;

class CDocument : public CCommandTarget {
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // The new-document step; the base names the document after the template.
    virtual bool OnNewDocument();
    // Reads the document from a file; false leaves it to be destroyed.
    virtual bool OnOpenDocument(const std::string& path);
    // Closes every frame of the document, then destroys it.
    virtual void OnCloseDocument();
    // Whether the document may close; the base always agrees.
    virtual bool SaveModified();
    virtual bool CanCloseFrame(CChildFrame* frame);

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and takes the file's name as title; adds it to the recent files.
    void SetPathName(const std::string& path, bool addToRecent = true);

    // Whether the document changed since it was read; it never asks to be saved.
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return m_views; }
    // Every view but sender repaints from the document.
    void UpdateAllViews(CView* sender);
    // The child frames of this document, each once, in order of creation.
    std::vector<CChildFrame*> Frames() const;
    // Numbers the frames when there is more than one (their titles show ":n").
    void UpdateFrameCounts();

    CDocTemplate* m_pDocTemplate = nullptr;

private:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_views;
};

} // namespace corvale
