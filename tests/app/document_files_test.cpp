// Opening documents from layer and group files and saving them: the sample
// design, the display colours of a group, a group that fails to open, File >
// Save and Save As on every kind of layer, the group file rewritten safely and
// never naming a file that does not exist, one tiled file never opened twice.
#include <gtest/gtest.h>


#include <QTest>

#include "app/GroupFile.h"
#include "app/LayerPath.h"
#include "app/LayerSave.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app_fixture.h"
#include "design_files.h"
#include "resources/app/AppCommands.h"

namespace corvale::test {
namespace {

class DocumentFiles : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(StartProgram());
        dir = (root / "designs").string() + "/";
        std::filesystem::create_directories(dir);
    }
    CMirelDoc* Open(const std::string& path) { return theApp.OpenDocumentFile(path); }
    size_t Documents() { return theApp.DocTemplate().Documents().size(); }
    void WriteGroup(const std::string& name, const std::string& text) { WriteFileBytes(dir + name, text); }
    static std::string Group(const std::vector<std::string>& files)
    {
        std::string text = "[GENERAL]\nLayerCount=" + std::to_string(files.size()) + "\n";
        for (size_t i = 0; i < files.size(); ++i) {
            text += "[Layer" + std::to_string(i + 1) + "]\nfile=" + files[i] + "\n";
        }
        return text;
    }
    static COLORREF Entry1(const CRasterImage& layer)
    {
        const RGBQUAD& q = layer.m_pPalette[1];
        return COLORREF(q.rgbRed) | COLORREF(q.rgbGreen) << 8 | COLORREF(q.rgbBlue) << 16;
    }

    std::string dir;
};

TEST_F(DocumentFiles, SampleDesignOpensFromItsGroupFile)
{
    const std::string samples = std::string(CORVALE_SOURCE_DIR) + "/samples/";
    CMirelDoc* doc = Open(samples + "motif.group");
    ASSERT_NE(doc, nullptr) << testing::PrintToString(services.MessageTexts());
    ASSERT_EQ(doc->m_nLayerCount, 4);
    const COLORREF inks[] = {0xFFFF00, 0xFF00FF, 0x00FFFF, 0x7F7F7F};
    const char* names[] = {"motif-cyan", "motif-magenta", "motif-yellow", "motif-black"};
    for (int i = 0; i < 4; ++i) {
        const CRasterImage& layer = *doc->m_layers[size_t(i)];
        EXPECT_EQ(layer.m_strName, names[i]);
        EXPECT_EQ(layer.m_strDirectory, samples);
        EXPECT_EQ(layer.GetBitsPerPixel(), 1);
        EXPECT_EQ(layer.m_crInkColor, inks[i]);
        EXPECT_EQ(Entry1(layer), inks[i]);
        EXPECT_EQ(layer.m_nOpacity, 100);
        EXPECT_TRUE(theApp.m_pCurrentView->ShowsLayer(i));
    }
    EXPECT_EQ(doc->GetActiveLayer(), 0);
    EXPECT_EQ(doc->m_bFromGroup, 1);
    EXPECT_EQ(doc->m_strFolder, samples);
    EXPECT_EQ(doc->m_strName, "motif");
    EXPECT_EQ(doc->GetPathName(), samples + "motif.group");
    // The recent files: the group, and before it its first layer.
    ASSERT_GE(theApp.RecentFiles().GetCount(), 2);
    EXPECT_EQ(theApp.RecentFiles()[0], samples + "motif.group");
    EXPECT_EQ(theApp.RecentFiles()[1], samples + "motif-cyan.pcx");
    EXPECT_TRUE(services.MessageTexts().empty());
}

TEST_F(DocumentFiles, FileOpenChoosesThroughTheImageDialog)
{
    WriteDesign(dir + "a.pcx", 30, 20, 8, 1);
    WriteDesign(dir + "b.tif", 30, 20, 24, 2);
    WriteGroup("pair.group", Group({"a.pcx", "b.tif"}));
    services.fileChoices = {dir + "pair.group"};
    theApp.Router().Execute(ID_FILE_OPEN);
    ASSERT_EQ(services.fileRequests.size(), 1u);
    EXPECT_TRUE(services.fileRequests[0].bOpen);
    EXPECT_EQ(services.fileRequests[0].nTemplate, 139);
    ASSERT_EQ(Documents(), 1u);
    auto* doc = dynamic_cast<CMirelDoc*>(theApp.DocTemplate().Documents()[0]);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_nLayerCount, 2);
    EXPECT_TRUE(HasDesign(*doc->m_layers[0], 1));
    EXPECT_TRUE(HasDesign(*doc->m_layers[1], 2));
    EXPECT_EQ(doc->GetPathName(), dir + "pair.group");
}

TEST_F(DocumentFiles, GroupsOfMoreThanThreeEntriesColourTheirOneBitLayers)
{
    for (const char* name : {"a.pcx", "b.pcx", "c.pcx"}) {
        WriteDesign(dir + name, 30, 20, 1, 4);
    }
    {
        // Four entries, one UNKNOWN: n = 4 gives the colours of indexes 0 to 2.
        WriteGroup("four.group", Group({"a.pcx", "UNKNOWN", "b.pcx", "c.pcx"}));
        CMirelDoc* doc = Open(dir + "four.group");
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_nLayerCount, 3);
        const COLORREF inks[] = {0xFFFF00, 0xFF00FF, 0x00FFFF};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(doc->m_layers[size_t(i)]->m_crInkColor, inks[i]);
        }
        doc->OnCloseDocument();
    }
    // Three entries: the layers keep their own ink, as the file alone gives it.
    CRasterImage alone;
    alone.LoadFromFile(dir + "a.pcx");
    WriteGroup("three.group", Group({"a.pcx", "b.pcx", "c.pcx"}));
    CMirelDoc* doc = Open(dir + "three.group");
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Entry1(*doc->m_layers[size_t(i)]), Entry1(alone));
        EXPECT_EQ(doc->m_layers[size_t(i)]->m_crInkColor, alone.m_crInkColor);
    }
    EXPECT_TRUE(services.MessageTexts().empty());
}

TEST_F(DocumentFiles, AGroupThatCannotOpenGivesNoDocument)
{
    WriteDesign(dir + "a.pcx", 30, 20, 8, 1);
    WriteDesign(dir + "b.pcx", 30, 20, 8, 2);
    struct Case {
        const char* group;
        std::string text;
        size_t messages;
    } cases[] = {
        {"missing.group", Group({"a.pcx", "b.pcx", "gone.pcx"}), 1}, // the missing file's message
        {"unknown.group", Group({"UNKNOWN", "unknown"}), 0},
        {"empty.group", "[GENERAL]\nLayerCount=0\n", 0},
        {"huge.group", "[GENERAL]\nLayerCount=2147483647\n", 0},
        {"unreadable.group", Group({"a.pcx", "b.pcx", "junk.pcx"}), 1},
    };
    WriteFileBytes(dir + "junk.pcx", "not a picture");
    // A design opened before: the list must still hold just it afterwards.
    WriteDesign(dir + "seen.pcx", 30, 20, 8, 3);
    CMirelDoc* seen = Open(dir + "seen.pcx");
    ASSERT_NE(seen, nullptr);
    seen->OnCloseDocument();
    const std::vector<std::string> before = {dir + "seen.pcx"};
    for (const Case& c : cases) {
        services.messages.clear();
        WriteGroup(c.group, c.text);
        EXPECT_EQ(Open(dir + c.group), nullptr) << c.group;
        EXPECT_EQ(Documents(), 0u) << c.group;
        EXPECT_EQ(services.MessageTexts().size(), c.messages) << c.group;
        // Nothing opened, so the recent files offer nothing new (not a.pcx, the first layer).
        std::vector<std::string> recent;
        for (int i = 0; i < theApp.RecentFiles().GetCount(); ++i)
            recent.push_back(theApp.RecentFiles()[i]);
        EXPECT_EQ(recent, before) << c.group;
    }
}

TEST_F(DocumentFiles, ATiledFileBacksOneLayerOnly)
{
    WriteDesign(dir + "t.cvf", 40, 30, 8, 3);
    ASSERT_NE(Open(dir + "t.cvf"), nullptr);
    std::filesystem::create_symlink(dir + "t.cvf", dir + "alias.cvf");
    for (const char* name : {"t.cvf", "alias.cvf"}) {
        services.messages.clear();
        EXPECT_EQ(Open(dir + name), nullptr) << name;
        EXPECT_EQ(services.MessageTexts().size(), 1u) << name;
    }
    EXPECT_EQ(Documents(), 1u);
}

TEST_F(DocumentFiles, SaveRewritesOnlyTheChangedTilesOfATiledLayer)
{
    WriteDesign(dir + "big.cvf", 1500, 1500, 8, 6);
    CMirelDoc* doc = Open(dir + "big.cvf");
    ASSERT_NE(doc, nullptr);
    CRasterImage& layer = *doc->m_layers[0];
    size_t written = 0;
    dynamic_cast<CImageFile&>(*layer.m_pReader).m_cvfWriteReach = [&](uint64_t, size_t count) {
        written += count;
        return count;
    };
    // Unchanged: File > Save writes nothing; Ctrl+S rewrites it in place.
    theApp.Router().Execute(ID_FILE_SAVE);
    EXPECT_EQ(written, 0u);
    QTest::keyClick(theApp.m_pCurrentView, Qt::Key_S, Qt::ControlModifier);
    EXPECT_GT(written, 0u);
    EXPECT_EQ(layer.m_bModified, 0);

    written = 0;
    layer.PutPixel(DesignPixel(8, 6, 700, 800) ^ 0x33, 700, 800);
    theApp.Router().Execute(ID_FILE_SAVE);
    const size_t tileBytes = size_t(layer.GetTileWidth()) * layer.GetTileHeight();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 3 * tileBytes);
    EXPECT_TRUE(services.fileRequests.empty()); // no dialog for a tiled layer with a file
    doc->OnCloseDocument();

    CMirelDoc* again = Open(dir + "big.cvf");
    ASSERT_NE(again, nullptr);
    uint32_t v = 0;
    again->m_layers[0]->GetPixel(v, 700, 800);
    EXPECT_EQ(v, DesignPixel(8, 6, 700, 800) ^ 0x33);
    EXPECT_TRUE(services.MessageTexts().empty());
}

TEST_F(DocumentFiles, SaveOfAnotherFormatGoesThroughSaveLayerAs)
{
    WriteDesign(dir + "Rose.PCX", 50, 40, 24, 2);
    CMirelDoc* doc = Open(dir + "Rose.PCX");
    ASSERT_NE(doc, nullptr);
    CRasterImage& layer = *doc->m_layers[0];
    layer.PutPixel(0x445566, 3, 4);

    // Cancelled: nothing written, the layer stays modified.
    const std::string before = ReadFileBytes(dir + "Rose.PCX");
    services.fileChoices = {""};
    theApp.Router().Execute(ID_FILE_SAVE);
    ASSERT_EQ(services.fileRequests.size(), 1u);
    const FileDialogRequest& request = services.fileRequests[0];
    EXPECT_FALSE(request.bOpen);
    EXPECT_EQ(request.fileName, "Rose.cvf");
    EXPECT_EQ(request.title, "Save Layer As");
    EXPECT_EQ(request.initialFolder, dir);
    EXPECT_EQ(request.nFilterIndex, 1);
    EXPECT_EQ(request.nTemplate, 139);
    EXPECT_TRUE(ReadFileBytes(dir + "Rose.PCX") == before);
    EXPECT_EQ(layer.m_bModified, 1);

    // Its own path: written in place as PCX, with the extension as it is spelled.
    services.fileChoices = {dir + "Rose.PCX"};
    theApp.Router().Execute(ID_FILE_SAVE);
    EXPECT_EQ(layer.m_bModified, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "Rose.pcx"));
    // Another path: the layer lives there now.
    services.fileChoices = {dir + "tulip.bmp"};
    theApp.Router().Execute(ID_FILE_SAVE_AS);
    EXPECT_EQ(LayerFilePath(layer), dir + "tulip.bmp");
    EXPECT_EQ(layer.m_nFileType, FILE_TYPE_BMP);
    EXPECT_EQ(doc->m_bGroupChanged, 1);
    // A single layer not from a group: no group file.
    EXPECT_FALSE(std::filesystem::exists(dir + "Rose.group"));
    doc->OnCloseDocument();

    for (const char* name : {"Rose.PCX", "tulip.bmp"}) {
        CMirelDoc* again = Open(dir + name);
        ASSERT_NE(again, nullptr) << name;
        uint32_t v = 0;
        again->m_layers[0]->GetPixel(v, 3, 4);
        EXPECT_EQ(v, 0x445566u) << name;
        again->OnCloseDocument();
    }
    // An unknown extension: the codec's message, no file, the layer unchanged.
    CMirelDoc* third = Open(dir + "tulip.bmp");
    ASSERT_NE(third, nullptr);
    services.messages.clear();
    services.fileChoices = {dir + "tulip.jpg"};
    theApp.Router().Execute(ID_FILE_SAVE_AS);
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{"FILE TYPE ERROR"});
    EXPECT_FALSE(std::filesystem::exists(dir + "tulip.jpg"));
    EXPECT_EQ(LayerFilePath(*third->m_layers[0]), dir + "tulip.bmp");
}

TEST_F(DocumentFiles, GroupFileNamesOnlyFilesThatExistAndSurvivesAFailedWrite)
{
    WriteDesign(dir + "g.cvf", 40, 30, 8, 1);
    CMirelDoc* doc = Open(dir + "g.cvf");
    ASSERT_NE(doc, nullptr);
    doc->AddLayer(MakeDesign(40, 30, 8, 2).release(), true);
    doc->AddLayer(MakeDesign(40, 30, 8, 3).release(), false);
    ASSERT_EQ(doc->m_nLayerCount, 3);
    EXPECT_EQ(doc->m_layers[1]->m_strName, "gL1");

    // Layer 1 saved as a.pcx, layer 2's dialog cancelled: the group names g.cvf, a.pcx, UNKNOWN.
    services.fileChoices = {dir + "a.pcx", ""};
    theApp.Router().Execute(ID_FILE_SAVE);
    const std::string group = dir + "g.group";
    ASSERT_TRUE(std::filesystem::exists(group));
    const GroupContents contents = CGroupFile::Read(group);
    EXPECT_EQ(contents.nLayerCount, 3);
    EXPECT_EQ(contents.paths, (std::vector<std::string>{dir + "g.cvf", dir + "a.pcx"}));
    const std::string text = ReadFileBytes(group);
    EXPECT_NE(text.find("[Layer3]\nfile=UNKNOWN\nLoadStatus=YES\nDisplayStatus=NO\nOpacity=100\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ActiveLayer=1\n"), std::string::npos) << text;
    EXPECT_EQ(doc->m_bGroupChanged, 0);

    // The disk fills up while the group file is rewritten: the old one stays.
    doc->m_bGroupChanged = 1;
    doc->m_layers[0]->m_nOpacity = 55;
    services.messages.clear();
    int result = 0;
    {
        CFileSizeLimit limit(16);
        ASSERT_TRUE(limit.IsSet());
        result = doc->WriteGroupFile();
    }
    EXPECT_EQ(result, SAVE_FAILED);
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{"Write Group File Failed"});
    EXPECT_TRUE(ReadFileBytes(group) == text);
    EXPECT_EQ(doc->m_bGroupChanged, 1);

    // Save Group As: without the extension nothing is written and nothing said.
    services.messages.clear();
    services.fileChoices = {dir + "other"};
    EXPECT_EQ(doc->SaveGroupAs(), SAVE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(dir + "other"));
    EXPECT_TRUE(services.MessageTexts().empty());
    services.fileChoices = {dir + "other.GROUP"};
    EXPECT_EQ(doc->SaveGroupAs(), SAVE_DONE);
    // Written under the name chosen, extension spelling included.
    EXPECT_EQ(CGroupFile::Read(dir + "other.GROUP").paths, contents.paths);
    EXPECT_FALSE(std::filesystem::exists(dir + "other.group"));
    EXPECT_EQ(services.fileRequests.back().title, "Save Group As");
    EXPECT_EQ(services.fileRequests.back().fileName, "g.group");

    // The saved group opens as the document was.
    doc->OnCloseDocument();
    CMirelDoc* again = Open(dir + "other.GROUP");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_nLayerCount, 2);
    EXPECT_TRUE(HasDesign(*again->m_layers[1], 2));
}

TEST_F(DocumentFiles, FileCloseAsksNothing)
{
    WriteDesign(dir + "c.pcx", 20, 20, 8, 1);
    CMirelDoc* doc = Open(dir + "c.pcx");
    ASSERT_NE(doc, nullptr);
    doc->m_layers[0]->PutPixel(1, 1, 1);
    theApp.Router().Execute(ID_FILE_CLOSE);
    EXPECT_EQ(Documents(), 0u);
    EXPECT_TRUE(services.MessageTexts().empty());
    EXPECT_TRUE(services.fileRequests.empty());
}

} // namespace
} // namespace corvale::test
