// Names from files, folders, projects and peers are text: wherever the editor shows
// one (a crumb and its "…" entry, the tool bar's scene name, an asset row, a code tab,
// the material view's title, a message box), a name written as markup shows the
// characters typed and makes the editor open no file.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/BreadcrumbBar.h>
#include <orvane/widgets/FieldEditor.h>

namespace orvane::editor {
namespace {

// What a place showed of a name, and what it should have shown.
struct Shown {
    QString shown;
    // Not always the bare name: a code tab's tool tip is expected to be the file's whole path, and
    // the refusal box the name with ".lua" added.
    QString expected;
};

// One helper for each place that shows a name: it puts the name there, brings the widget on screen
// and returns what could be read from it beside what should be there. The helpers return a value,
// which rules out the ASSERT_ macros, so a failed step is recorded with EXPECT_ and the helper
// carries on.
class NamesAsTextTest : public orvane::test::WindowTest {
protected:
    QString folder() const { return app::toQString(dir_.path()); }

    // The tool tip of a widget of a shown top-level widget, at the widget's middle.
    static QString toolTipOf(QWidget& widget)
    {
        // The middle is taken after the wait, when the widget has been laid out in its shown
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.window()));
        return orvane::test::shownToolTip(widget, widget.rect().center());
    }

    Shown elidedCrumb(const QString& name)
    {
        auto* bar = keep(std::make_unique<BreadcrumbBar>(nullptr));
        bar->setCrumbs({{QStringLiteral("Demo"), folder()}, {name, folder() + QStringLiteral("/x")}});
        // At its minimum size the bar is too narrow for the whole name, so the crumb is elided and
        // its tool tip has to give the name in full.
        bar->resize(bar->minimumSizeHint());
        bar->show();
        return {toolTipOf(*bar->crumbButtons().back()), name};
    }

    Shown foldedCrumb(const QString& name)
    {
        auto* bar = keep(std::make_unique<BreadcrumbBar>(nullptr));
        // The name comes first in the path, since the leading crumbs are the ones folded away when
        // the bar is narrow; it is then the first entry of the fold menu.
        bar->setCrumbs({{name, folder()}, {QStringLiteral("Content"), folder()}, {QStringLiteral("Models"), folder()}});
        bar->resize(bar->minimumSizeHint());
        bar->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->foldButton()->isVisible(); }));
        QMenu& menu = *bar->foldMenu();
        // popup() returns at once, where exec() would block here until the menu closed and the
        // tool tip could not be read.
        menu.popup(bar->mapToGlobal(QPoint(0, bar->height())));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QString shown = orvane::test::shownToolTip(menu, menu.actionGeometry(menu.actions().front()).center());
        menu.hide();
        return {shown, name};
    }

    Shown assetRow(const QString& name)
    {
        FieldDesc desc;
        desc.key = "mesh";
        desc.label = "Mesh";
        desc.kind = FieldKind::Asset;
        auto* row = keep(std::make_unique<QWidget>());
        auto* layout = new QHBoxLayout(row);
        // The getter holds its own copy of the name, as the row is kept beyond this call while
        // `name` is just a reference. The setter drops what it is given: nothing is edited here.
        layout->addWidget(createFieldEditor(
            desc, [value = name.toStdString()] { return FieldValue(value); }, [](const FieldValue&) {}, refreshers_,
            {}));
        row->show();
        return {toolTipOf(*row->findChild<QLineEdit*>()), name};
    }

    Shown codeTab(const QString& name)
    {
        const std::filesystem::path file = dir_.path() / app::toPath(name + QStringLiteral(".lua"));
        orvane::test::writeFileBytes(file, "x = 1\n");
        auto* panel = keep(std::make_unique<CodeEditorPanel>(folder()));
        panel->resize(600, 400);
        panel->show();
        EXPECT_NE(panel->openFile(app::toQString(file), 0), nullptr);
        QTabBar& tabs = *panel->findChild<QTabWidget*>(QStringLiteral("tabs"))->tabBar();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        return {orvane::test::shownToolTip(tabs, tabs.tabRect(0).center()), app::toQString(file)};
    }

    // A file the code editor refuses: the message box names it.
    Shown refusalBox(const QString& name)
    {
        const std::filesystem::path file = dir_.path() / app::toPath(name + QStringLiteral(".lua"));
        // The length is passed because the string would otherwise end at the NUL and the file
        // would hold just "x" instead of three bytes.
        orvane::test::writeFileBytes(file, std::string("x\0y", 3));
        auto* panel = keep(std::make_unique<CodeEditorPanel>(folder()));
        panel->show();
        orvane::test::SeenBox seen;
        // Set up before the file is opened: the box appears inside openFile(), which could not
        // return without an answer.
        const auto answer = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
        EXPECT_EQ(panel->openFile(app::toQString(file), 0), nullptr);
        EXPECT_TRUE(answer.answered());
        // The message has to begin with the file name, so as many characters are compared as the
        // name has plus the four of ".lua": 14 for a name of 10.
        return {seen.shown.left(name.size() + 4), name + QStringLiteral(".lua")};
    }

    Shown materialTitle(const QString& name)
    {
        const std::filesystem::path file = dir_.path() / app::toPath(name + QStringLiteral(".omat"));
        EXPECT_TRUE(saveMaterial(MaterialAsset{}, file));
        auto* panel = keep(std::make_unique<InspectorPanel>(context_, AssetPicker{}));
        panel->setProject(&library_, folder());
        panel->resize(360, 600);
        panel->show();
        panel->showAsset(app::toQString(file));
        auto* title = panel->findChild<QLabel*>(QStringLiteral("inspectorTitle"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        // A missing title gives an empty string, which fails the comparison in the test instead of
        // crashing here.
        return {title != nullptr ? orvane::test::shownText(*title) : QString(), name};
    }

    // The editor window, its scene named `name` by a change (a peer's patch, say).
    EditorWindow& windowWithScene(const QString& name)
    {
        // The window and its project are made on the first call; a later call renames the scene in
        // the same window.
        if (window_ == nullptr) {
            window_ = std::make_unique<EditorWindow>(
                app_, Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty).value());
            window_->resize(1280, 720);
            window_->show();
        }
        window_->context().edit("Rename", [&](Scene& scene) { scene.setName(name.toStdString()); });
        // Unmarked: the tool bar shows the bare name.
        window_->context().markSaved();
        return *window_;
    }

    // Takes ownership until the fixture goes and returns a plain pointer. That pointer stays valid
    // as more widgets are added, because the vector moves its unique_ptrs and not the widgets.
    template <typename Widget>
    Widget* keep(std::unique_ptr<Widget> widget)
    {
        Widget* kept = widget.get();
        kept_.push_back(std::move(widget));
        return kept;
    }

    // Members are destroyed in reverse order, so the order here matters: the widgets go first,
    // then the window, and after them the refreshers, scene, context, library and application
    // object they were given. The folder goes last.
    orvane::test::TempDir dir_;
    Refreshers refreshers_;
    Scene scene_{"Test"};
    EditorContext context_;
    AssetLibrary library_{dir_.path()};
    app::AppContext app_{app::AppOptions{}};
    std::unique_ptr<EditorWindow> window_;
    std::vector<std::unique_ptr<QWidget>> kept_;
};

TEST_F(NamesAsTextTest, EveryPlaceShowsANameWrittenAsMarkupAsTyped)
{
    context_.setScene(&scene_, false);
    struct Case {
        const char* place;
        std::function<Shown(const QString& name)> show;
    };
    // To cover another place, add a helper returning a Shown and a row here; the loop below
    // applies the same two checks to it.
    const Case cases[] = {
        {"an elided crumb's tool tip", [&](const QString& name) { return elidedCrumb(name); }},
        {"a folded crumb's tool tip in the \u2026 menu", [&](const QString& name) { return foldedCrumb(name); }},
        {"an asset row's tool tip", [&](const QString& name) { return assetRow(name); }},
        {"a code tab's tool tip", [&](const QString& name) { return codeTab(name); }},
        {"the code editor's refusal", [&](const QString& name) { return refusalBox(name); }},
        {"the material view's title", [&](const QString& name) { return materialTitle(name); }},
        {"the tool bar's scene name",
         [&](const QString& name) {
             return Shown{toolTipOf(*windowWithScene(name).findChild<QLabel*>(QStringLiteral("toolbarScene"))), name};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // A new name for every place, so that opened() tells of this place alone.
        const orvane::test::MarkupName name;
        const Shown shown = c.show(name.text());
        EXPECT_EQ(shown.shown.toStdString(), shown.expected.toStdString());
        // Asked after the text was shown, since it is showing the name as markup that would open
        // the file.
        EXPECT_FALSE(name.opened()) << "the name made the editor open a file";
    }
}

} // namespace
} // namespace orvane::editor
