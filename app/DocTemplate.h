// The one document template: makes a CMirelDoc with its CChildFrame and first
// CMirelView inside the main frame's MDI area, and keeps the open documents.
#pragma once

#include <string>
#include <vector>

namespace corvale {

class CChildFrame;
class CDocument;
class CMainFrame;

class CDocTemplate {
public:
    CDocTemplate() = default;
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    // A new, empty document in its frame (the framework's new-file command).
    CDocument* OpenNewDocument();
    // The document of the file in its frame; null (nothing left over) when it
    // could not be read.
    CDocument* OpenDocumentFile(const std::string& path);
    // A further frame and view on a document.
    CChildFrame* CreateNewFrame(CDocument* document);

    const std::vector<CDocument*>& Documents() const { return m_documents; }
    void RemoveDocument(CDocument* document);
    // Closes every document without asking to save.
    void CloseAllDocuments();
    // "Lumo1", "Lumo2", ...: the template's document name and a count.
    std::string NextUntitledName();

private:
    CDocument* CreateNewDocument();
    void DocumentCountChanged();

    std::vector<CDocument*> m_documents;
    int m_nUntitledCount = 0;
};

} // namespace corvale
