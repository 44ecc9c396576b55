// The editor window under the product's theme on a laptop's screen (1,280 × 720, the
// size its program's X display is given): its smallest size fits the screen at the
// default layout and stays the same through a session (hosting, a peer listed, a long
// chat line), however long the project's path, and whatever folder the Content Browser
// shows; the Inspector fits its dock for each entity of the showcase scene; the code
// dock, at its default size, shows all of its hint while no script is open and at
// least eight lines of a script; a new visual script opens in its dock with all of its nodes in view, and the node
// search opened at the pointer near the screen's bottom and right edges lies inside
// the screen.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractSpinBox>
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include "SessionWindows.h"

namespace orvane::editor {
namespace {

constexpr QSize kLaptopScreen(1280, 720);
// What a desktop adds around a window: its title bar and borders.
constexpr int kWindowFrame = 40;

class EditorWindowFitTest : public orvane::test::XvfbWindowTest {
protected:
    EditorWindowFitTest() { app::theme::apply(test::testApplication()); }

    // The status bar shows the scene's path: a long one must not widen the window.
    std::unique_ptr<EditorWindow> open() { return openAt(dir_.path() / std::string(150, 'p') / "Demo"); }

    std::unique_ptr<EditorWindow> openAt(const std::filesystem::path& folder,
                                         ProjectTemplate kind = ProjectTemplate::Empty,
                                         const std::string& name = "Demo")
    {
        auto project = Project::create(folder, name, kind);
        EXPECT_TRUE(project.has_value());
        root_ = project->rootDir();
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    // The smallest size the window lets the user give it, once it has laid out what it shows.
    static QSize smallest(EditorWindow& window)
    {
        QCoreApplication::processEvents();
        return window.minimumSize().expandedTo(window.minimumSizeHint());
    }

    static void expectFitsALaptop(const QSize& size)
    {
        EXPECT_LE(size.width(), kLaptopScreen.width());
        EXPECT_LE(size.height() + kWindowFrame, kLaptopScreen.height());
    }

    test::ScopedApplicationLook look_;
    orvane::test::TempDir dir_;
    // The host identity is made in the user's data folder: this test's own.
    orvane::test::ScopedVariable dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    app::AppContext app_{app::AppOptions{}};
    std::filesystem::path root_;
};

TEST_F(EditorWindowFitTest, FitsALaptopScreenAtTheDefaultLayoutAndThroughASession)
{
    auto window = open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QSize atStart = smallest(*window);
    SCOPED_TRACE(testing::Message() << "smallest at start " << atStart.width() << "x" << atStart.height());
    expectFitsALaptop(atStart);

    hostOnLoopback(*window);
    const QSize hosting = smallest(*window);
    expectFitsALaptop(hosting);
    EXPECT_LE(hosting.width(), atStart.width()) << "hosting";

    // A guest with the longest name there is, writing one long word.
    JoinedClient guest = joinSession(*window, QString(32, QLatin1Char('G')));
    ASSERT_NE(guest.client, nullptr);
    const QString word(400, QLatin1Char('w'));
    guest.client->sendChat(word);
    auto* chat = window->findChild<QTextBrowser*>(QStringLiteral("collabChat"));
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->toPlainText().contains(word); }, kSessionWaitMs));
    const QSize withGuest = smallest(*window);
    expectFitsALaptop(withGuest);
    EXPECT_LE(withGuest.width(), atStart.width()) << "with a guest";
}

// The window's smallest size once two reads in a row agree: what a folder shown adds
// reaches the window through layout requests posted on the way up.
QSize settledSmallest(EditorWindow& window, QSize (*smallest)(EditorWindow&))
{
    QSize last = smallest(window);
    const bool settled = QTest::qWaitFor([&] {
        const QSize now = smallest(window);
        return std::exchange(last, now) == now;
    });
    EXPECT_TRUE(settled);
    return last;
}

// However deep or long the folder the Content Browser shows, and however long the
// project folder's own name, the path bar leaves the window's smallest width alone.
TEST_F(EditorWindowFitTest, TheContentBrowsersFolderNeverWidensTheWindow)
{
    struct Case {
        const char* name;
        std::string projectFolder;
        std::filesystem::path shown;
    };
    const Case cases[] = {
        {"six folders below Content", "Demo", "Content/Characters/Enemies/ForestLevel/Animations/Locomotion/Variants"},
        {"a folder of 200 characters", "Demo", std::filesystem::path("Content") / std::string(200, 'f')},
        {"a project folder of 150 characters", std::string(150, 'q'), "Content"},
    };
    int reference = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openAt(dir_.path() / c.name / c.projectFolder);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* browser = window->findChild<ContentBrowserPanel*>();
        ASSERT_NE(browser, nullptr);
        const QString content = QString::fromStdString((root_ / "Content").string());
        browser->navigate(content);
        const int atContent = settledSmallest(*window, smallest).width();
        reference = reference == 0 ? atContent : reference;

        const std::filesystem::path shown = root_ / c.shown;
        std::filesystem::create_directories(shown);
        browser->navigate(QString::fromStdString(shown.string()));
        ASSERT_EQ(browser->currentFolder(), QString::fromStdString(shown.string()));
        const QSize size = settledSmallest(*window, smallest);
        SCOPED_TRACE(testing::Message() << "smallest " << size.width() << "x" << size.height() << ", at Content "
                                        << atContent << ", with a short project name " << reference);
        expectFitsALaptop(size);
        EXPECT_EQ(size.width(), atContent);
        EXPECT_EQ(size.width(), reference);
        window->hide();
    }
}

// Every section of each entity of the showcase scene fits the Inspector's dock at the
// window's default layout: nothing is cut at its right edge behind a scroll bar.
TEST_F(EditorWindowFitTest, TheInspectorFitsItsDockForEveryShowcaseEntity)
{
    auto window = openAt(dir_.path() / "Showcase", ProjectTemplate::Showcase);
    window->resize(kLaptopScreen - QSize(0, kWindowFrame));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EditorContext& context = window->context();
    ASSERT_NE(context.scene(), nullptr);
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("dock.inspector"));
    ASSERT_NE(dock, nullptr);
    dock->raise();
    auto* scroll = dock->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->isVisible() && window->width() == kLaptopScreen.width(); }));

    const Scene& scene = *context.scene();
    std::vector<Entity> entities;
    std::vector<Entity> open = scene.roots();
    while (!open.empty()) {
        const Entity next = open.back();
        open.pop_back();
        entities.push_back(next);
        const std::vector<Entity>& children = scene.childrenOf(next);
        open.insert(open.end(), children.begin(), children.end());
    }
    ASSERT_GE(entities.size(), 3U);
    for (const Entity entity : entities) {
        SCOPED_TRACE(scene.nameOf(entity));
        context.select(scene.uuidOf(entity));
        // The Inspector rebuilds at once; its rows reach the scroll area through the
        // layout requests posted on the way up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_NE(scroll->widget(), nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
            << "content " << scroll->widget()->minimumSizeHint().width() << " px at least in a viewport "
            << scroll->viewport()->width() << " px wide";
        // Nor is a field squeezed below the width it needs to show its value.
        for (const QAbstractSpinBox* box : scroll->widget()->findChildren<QAbstractSpinBox*>()) {
            if (box->isVisible()) {
                EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->text().toStdString();
            }
        }
    }
}

// The project's and the scene's names in the tool bar elide past a few dozen
// characters: however long, they leave every button of the bar on it at the laptop
// screen's width, and the window's smallest width as it was.
TEST_F(EditorWindowFitTest, LongProjectAndSceneNamesLeaveEveryToolBarButtonOnTheBar)
{
    struct Case {
        const char* name;
        std::string projectName;
        std::string sceneName;
        const char* label;
    };
    const Case cases[] = {
        {"a project name of 64 characters", std::string(64, 'W'), "", "toolbarProject"},
        {"a scene name of 200 characters", "Demo", std::string(200, 'S'), "toolbarScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openAt(dir_.path() / c.name, ProjectTemplate::Empty, c.projectName);
        window->resize(kLaptopScreen - QSize(0, kWindowFrame));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (!c.sceneName.empty()) {
            window->context().scene()->setName(c.sceneName);
            window->context().setDirty(true);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == kLaptopScreen.width(); }));
        expectFitsALaptop(settledSmallest(*window, smallest));

        auto* label = window->findChild<app::ElidedLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        const std::string& named = c.sceneName.empty() ? c.projectName : c.sceneName;
        EXPECT_TRUE(label->text().startsWith(QString::fromStdString(named)));
        EXPECT_TRUE(label->isElided());
        for (const QToolButton* overflow :
             window->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
            EXPECT_FALSE(overflow->isVisible()) << "the tool bar's overflow button shows";
        }
        window->hide();
    }
}

// Whether a label shows all of its text: wrapped, at the height the text needs at its
// width; on one line, at the width the text needs.
bool showsItsWholeText(const QLabel& label)
{
    if (label.wordWrap()) {
        return label.height() >= label.heightForWidth(label.width());
    }
    return label.contentsRect().width() >= label.fontMetrics().horizontalAdvance(label.text());
}

TEST_F(EditorWindowFitTest, TheCodeDockShowsItsWholeHintAndEightLinesAtItsDefaultSize)
{
    auto window = open();
    // One line longer than the dock is wide: its scroll bar takes a line's height too.
    const std::filesystem::path script = root_ / "Scripts" / "long.lua";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script) << "print(1)\n" << std::string(400, 'x') << "\n";

    // As it opens on this screen, and in what a laptop's screen leaves of 1,280 × 720.
    const QSize sizes[] = {window->size(), kLaptopScreen - QSize(0, kWindowFrame)};
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* code = window->findChild<QDockWidget*>(QStringLiteral("dock.code"));
    ASSERT_NE(code, nullptr);

    // With no script open, the dock tells how to open one, all of it.
    code->raise();
    const QString hint =
        QStringLiteral("Open a script from the Content Browser (Scripts folder) or Scripts > New Behaviour.");
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << "hint at " << size.width() << "x" << size.height());
        window->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(code->isVisible());
        const QLabel* shown = nullptr;
        for (const QLabel* label : code->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == hint) {
                shown = label;
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(showsItsWholeText(*shown)) << shown->width() << "x" << shown->height() << " px";
    }

    window->openCode(QString::fromStdString(script.string()), 1);
    auto* editor = code->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(code->isVisible());
        ASSERT_FALSE(window->codeInMainArea());
        const int lines = editor->viewport()->height() / QFontMetrics(editor->font()).lineSpacing();
        EXPECT_GE(lines, 8) << "viewport " << editor->viewport()->height() << " px";
    }
}

// Makes a visual script through the Content Browser's New menu, as a user does.
void newVisualScript(EditorWindow& window)
{
    auto* browser = window.findChild<ContentBrowserPanel*>();
    ASSERT_NE(browser, nullptr);
    QMenu* menu = nullptr;
    for (QToolButton* button : browser->findChildren<QToolButton*>()) {
        if (button->text() == u"New") {
            menu = button->menu();
        }
    }
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Visual Script…") {
            entry = action;
        }
    }
    ASSERT_NE(entry, nullptr);
    const auto name = test::answerInputDialog(QStringLiteral("Logic"));
    entry->trigger();
    ASSERT_TRUE(name.answered());
}

TEST_F(EditorWindowFitTest, ANewVisualScriptShowsItsNodesAndTheNodeSearchOpensInsideTheScreen)
{
    auto window = open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QScreen* screen = window->screen();
    ASSERT_EQ(screen->size(), kLaptopScreen) << "the program's display is not a laptop's";

    newVisualScript(*window);
    auto* graph = window->findChild<GraphEditorPanel*>();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->file().endsWith(QStringLiteral("/Logic.ograph")));
    auto* view = graph->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    QCoreApplication::processEvents();
    const QRect nodes = view->mapFromScene(view->scene()->itemsBoundingRect()).boundingRect();
    EXPECT_TRUE(view->viewport()->rect().contains(nodes))
        << "nodes at " << nodes.x() << "," << nodes.y() << " " << nodes.width() << "x" << nodes.height()
        << " in a canvas of " << view->viewport()->width() << "x" << view->viewport()->height();

    // Space opens the search at the pointer, near the screen's foot in the dock at the
    // foot of the window, and near its right edge too once the dock is floated into
    // the screen's bottom right corner: a list 420 pixels high has no room below there,
    // nor one 340 pixels wide on the right.
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("dock.graph"));
    ASSERT_NE(dock, nullptr);
    const QRect area = screen->availableGeometry();
    const auto canvas = [&] { return QRect(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size()); };
    struct Case {
        const char* name;
        bool floated;
    };
    for (const Case& c : {Case{"near the bottom", false}, Case{"near the bottom right corner", true}}) {
        SCOPED_TRACE(c.name);
        if (c.floated) {
            dock->setFloating(true);
            dock->setGeometry(QRect(area.bottomRight() - QPoint(640, 300), area.bottomRight()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return area.right() - canvas().right() < 340; }));
        }
        const QPoint pointer =
            c.floated ? canvas().bottomRight() + QPoint(-10, -10) : canvas().bottomLeft() + QPoint(40, -10);
        ASSERT_GT(pointer.y() + 420, area.bottom());
        QCursor::setPos(screen, pointer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos(screen) == pointer; }));
        QRect shown;
        int rows = 0;
        const test::DialogAnswer look("the node search", test::DialogAnswer::Source::Popup, [&](QWidget& popup) {
            shown = popup.frameGeometry();
            if (const auto* list = popup.findChild<QListWidget*>()) {
                rows = list->viewport()->height() / std::max(1, list->sizeHintForRow(0));
            }
            QTest::keyClick(&popup, Qt::Key_Escape);
            return std::string();
        });
        QTest::keyClick(view, Qt::Key_Space);
        ASSERT_TRUE(look.answered());
        SCOPED_TRACE(testing::Message() << "shown at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                        << shown.height());
        EXPECT_TRUE(area.contains(shown));
        // Beside the pointer, as a menu opens, not over it; with the whole list.
        EXPECT_FALSE(shown.contains(pointer));
        EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(pointer));
        EXPECT_GE(rows, 12);
    }
}

} // namespace
} // namespace orvane::editor
