// Command routing and the update pass: the first target of view, document,
// child frame, main frame and application that handles a command wins; a
// command nobody handles is disabled.
#include "app_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/ChildFrame.h"
#include "app/DynamicSplitter.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "platform/Exceptions.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale::test {
namespace {

class RouterTest : public AppTest {};

// A target that records what reached it.
class Recorder : public CCommandTarget {
public:
    explicit Recorder(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Handle(int id) { OnCommand(id, [this] { m_log.push_back(m_name); }); }
    void Update(int id, bool enable) { OnUpdateCommand(id, [enable](CCmdUI& ui) { ui.Enable(enable); }); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST_F(RouterTest, FirstHandlerInTheChainWins)
{
    std::vector<std::string> log;
    Recorder view(log, "view"), document(log, "document"), frame(log, "frame"), main(log, "main"),
        app(log, "app");
    std::vector<CCommandTarget*> chain = {&view, &document, &frame, &main, &app};
    QObject owner;
    CCommandRouter router(&owner, [&] { return chain; });
    struct Case {
        std::vector<Recorder*> handlers;
        const char* expected; // nullptr: nobody
    };
    const Case cases[] = {
        {{&view, &frame}, "view"},
        {{&main, &document}, "document"},
        {{&app, &main}, "main"},
        {{&app}, "app"},
        {{}, nullptr},
    };
    int id = 40000;
    for (const Case& c : cases) {
        ++id;
        for (Recorder* r : c.handlers)
            r->Handle(id);
        log.clear();
        QAction* action = router.Action(id);
        EXPECT_EQ(action->isEnabled(), c.expected != nullptr) << id;
        const bool handled = router.Execute(id);
        EXPECT_EQ(handled, c.expected != nullptr);
        if (c.expected != nullptr)
            EXPECT_EQ(log, std::vector<std::string>{c.expected});
        else
            EXPECT_TRUE(log.empty());
    }
    // An update handler early in the chain decides over a command handler later on.
    view.Update(id, true);
    router.UpdateAll();
    EXPECT_TRUE(router.Action(id)->isEnabled());
    frame.Handle(id + 1);
    document.Update(id + 1, false);
    router.UpdateAll();
    EXPECT_FALSE(router.Action(id + 1)->isEnabled());
}

TEST_F(RouterTest, HandlerExceptionsAreReportedOnce)
{
    QObject owner;
    struct Thrower : CCommandTarget {
        void Add(int id, std::function<void()> f) { OnCommand(id, std::move(f)); }
    } thrower;
    thrower.Add(1, [] { throw int(IDS_SCAN_FAILURE); });
    thrower.Add(2, [] { throw CFileException(CFileException::fileNotFound, "x.pcx"); });
    thrower.Add(3, [] { throw std::bad_alloc(); });
    thrower.Add(4, [] { throw 3.5; });
    CCommandRouter router(&owner, [&] { return std::vector<CCommandTarget*>{&thrower}; });
    for (int id = 1; id <= 4; ++id)
        EXPECT_TRUE(router.Execute(id));
    RegisterEngineStrings();
    EXPECT_EQ(services.MessageTexts(),
              (std::vector<std::string>{LoadString(IDS_SCAN_FAILURE), LoadString(IDS_FILE_CAUSE_FIRST + 2),
                                        LoadString(IDS_OUT_OF_MEMORY), LoadString(IDS_SYSTEM_ERROR)}));
}

TEST_F(RouterTest, UpdatePassWithoutDocument)
{
    ASSERT_TRUE(StartProgram());
    CCommandRouter& router = Frame().Router();
    router.UpdateAll();
    // Without a document nothing handles Close, Save or Set Repeat Mode.
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SET_REPEAT_MODE})
        EXPECT_FALSE(router.Query(id).m_bEnabled) << id;
    EXPECT_TRUE(router.Action(ID_FILE_OPEN)->isEnabled());
    EXPECT_TRUE(router.Action(ID_APP_EXIT)->isEnabled());
    // Opening a menu runs the update pass: the Layers check follows the panel.
    EXPECT_FALSE(router.Action(ID_SHOW_LAYERS)->isChecked());
    router.Execute(ID_SHOW_LAYERS_BUTTON);
    EXPECT_TRUE(Frame().LayersPanel()->isVisible());
    EXPECT_TRUE(router.Action(ID_SHOW_LAYERS)->isChecked());
}

TEST_F(RouterTest, UpdatePassWithDocument)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    EXPECT_EQ(Frame().CurrentMenu(), IDR_DOCUMENT);
    CCommandRouter& router = Frame().Router();
    router.UpdateAll();
    // Nothing handles Set Repeat Mode: it stays grey with a document too.
    EXPECT_FALSE(router.Action(ID_SET_REPEAT_MODE)->isEnabled());
    EXPECT_TRUE(router.Action(ID_WINDOW_CASCADE)->isEnabled());
}

TEST_F(RouterTest, CommandHandledByTheViewIsNotSeenByTheFrame)
{
    ASSERT_TRUE(StartProgram());
    CDocument* document = theApp.DocTemplate().OpenNewDocument();
    ASSERT_NE(document, nullptr);
    QApplication::setActiveWindow(&Frame());
    CChildFrame* child = Frame().GetActiveFrame();
    ASSERT_NE(child, nullptr);
    CDynamicSplitter* splitter = child->Splitter();
    ASSERT_TRUE(splitter->TrackColumnTo(splitter->width() / 2));
    splitter->GetPane(0, 0)->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(splitter->GetPane(0, 0)->hasFocus());

    // A view that takes F6's command: the child frame's pane switching never runs.
    std::vector<std::string> log;
    Recorder view(log, "view");
    view.Handle(ID_NEXT_PANE);
    QObject owner;
    CCommandRouter router(&owner, [&] {
        return std::vector<CCommandTarget*>{&view, document, child, &Frame(), &theApp};
    });
    EXPECT_TRUE(router.Execute(ID_NEXT_PANE));
    EXPECT_EQ(log, std::vector<std::string>{"view"});
    EXPECT_TRUE(splitter->GetPane(0, 0)->hasFocus());
    // Without it, the child frame handles the command and the focus moves on.
    EXPECT_TRUE(Frame().Router().Execute(ID_NEXT_PANE));
    EXPECT_TRUE(splitter->GetPane(0, 1)->hasFocus());
}

} // namespace
} // namespace corvale::test
