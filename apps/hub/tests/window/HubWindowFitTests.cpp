// The hub under the product's theme on a laptop's screen (1,280 × 720, the size its
// program's X display is given): it opens inside the screen's available area, its
// smallest size leaves room for a title bar whichever page shows, with and without a
// project's details, and every part of it, the version card at the foot of the
// sidebar included, lies inside the window both as it opens and at its smallest.
// The Editors page keeps that with editors installed where a user's home puts them,
// the New Project dialog shows every template whole, the project settings of a
// project deep in folders keep inside the screen, and the banner's text never lies
// over the banner's picture. Paths come both deep and through a folder name too long
// for a line, each of the test's own, so the verdict never rests on where the
// runner's temporary folder lies.

#include <orvane/hub/HubWindow.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/ProjectSettingsDialog.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/EditorsPage.h>
#include <orvane/hub/HeroBanner.h>
#include <orvane/hub/NewProjectDialog.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/EditorPackage.h>
#include <orvane/test/Files.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include "NoVulkanDriver.h"
#include "OfflineSource.h"

namespace orvane::app {
namespace {

constexpr QSize kLaptopScreen(1280, 720);
// What a desktop adds around a window: its title bar and borders.
constexpr int kWindowFrame = 40;

QRect inWindow(const QWidget& window, const QWidget& part)
{
    return {part.mapTo(&window, QPoint(0, 0)), part.size()};
}

// The smallest size the window can be given.
QSize smallestSize(const QWidget& window)
{
    return window.minimumSize().expandedTo(window.minimumSizeHint());
}

// The window lies inside the screen's available area, and its contents need no more
// than the screen holds with a title bar: nothing in it is squeezed or cut.
void expectInsideALaptopScreen(const QWidget& window)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.geometry()))
        << window.width() << "x" << window.height() << " at " << window.x() << "," << window.y();
    const QSize smallest = smallestSize(window);
    EXPECT_LE(smallest.width(), std::min(kLaptopScreen.width(), window.width()));
    EXPECT_LE(smallest.height() + kWindowFrame, kLaptopScreen.height());
}

// A generated folder name (a build's or a download's): no space or hyphen to break at.
const std::string kLongName = std::string("3f9a0c27e4b18d5f6a7c9e0b1d2f3a4c5b6d7e8f") +
                              "0a1b2c3d4e5f60718293a4b5c6d7e8f9" +
                              "c0ffee5eed0ddba11deadbeef0123456789abcdefa5b4c3d2e1f0";

// Where a path that names a folder lies: deep in folders, or through a long name.
struct Placement {
    const char* name;
    std::filesystem::path under;
};

std::vector<Placement> placements(const std::filesystem::path& root)
{
    std::filesystem::path deep = root;
    for (int depth = 0; depth < 6; ++depth) {
        deep /= "Client Work - Alexandra Vandenberghe Studio";
    }
    return {{"deep", deep}, {"through a long name", root / "downloads" / kLongName}};
}

// The labels of `window` that show text and lie outside `view` or lack the height their
// lines take at their width: each would widen the window or lose a line.
QStringList cutLabels(const QWidget& window, const QWidget& view)
{
    QStringList cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // A tool tip is a window of its own, whose label is the widget's child.
        if (!label->isVisible() || label->isWindow() || label->text().isEmpty()) {
            continue;
        }
        const QRect shown(label->mapTo(&view, QPoint(0, 0)), label->size());
        if (shown.left() < 0 || shown.right() >= view.width()) {
            cut.append(QStringLiteral("%1: %2 to %3 in %4")
                           .arg(label->text())
                           .arg(shown.left())
                           .arg(shown.right())
                           .arg(view.width()));
        } else if (label->wordWrap() && label->height() < label->heightForWidth(label->width())) {
            cut.append(QStringLiteral("%1: %2 px high of %3")
                           .arg(label->text())
                           .arg(label->height())
                           .arg(label->heightForWidth(label->width())));
        }
    }
    return cut;
}

// Every label whole, once the window's layouts have settled.
void expectEveryLabelWhole(const QWidget& window, const QWidget& view)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return cutLabels(window, view).isEmpty(); }))
        << cutLabels(window, view).join(QLatin1Char('\n')).toStdString();
}

class HubWindowFitTest : public orvane::test::XvfbWindowTest {
protected:
    HubWindowFitTest() { theme::apply(test::testApplication()); }

    test::ScopedApplicationLook look_;
    const NoVulkanDriver noDriver_; // the banner keeps its drawn picture
    const test::ScopedVariable noCheck_{"ORVANE_NO_UPDATE_CHECK", ""};
    // One root's editors, `count` of `versions`, on the Editors page as it opens and at
    // its smallest.
    void editorsPageKeepsEveryButtonInside(const std::filesystem::path& root, const std::vector<std::string>& versions,
                                           std::size_t count);

    test::TempDir folder_;
    AppContext context_{AppOptions{}};
};

TEST_F(HubWindowFitTest, OpensInsideALaptopScreenWithEveryPartReachable)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->size(), kLaptopScreen) << "the program's display is not a laptop's";
    for (const bool withProject : {false, true}) {
        SCOPED_TRACE(withProject ? "with projects" : "without projects");
        // More than the grid shows at once, so that it scrolls down.
        for (int i = 0; withProject && i < 5; ++i) {
            const std::string name = "Demo" + std::to_string(i);
            auto project = Project::create(folder_.path() / name, name, ProjectTemplate::Empty);
            ASSERT_TRUE(project.has_value());
            context_.recentProjects().touch(project->descriptorPath(), name);
        }
        HubWindow window(context_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        expectInsideALaptopScreen(window);
        const QSize smallest = smallestSize(window);
        SCOPED_TRACE(testing::Message() << "smallest " << smallest.width() << "x" << smallest.height());

        auto* card = window.findChild<QWidget*>(QStringLiteral("hubFooter"));
        ASSERT_NE(card, nullptr);
        for (const QSize size : {window.size(), smallest}) {
            SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
            window.resize(size);
            QCoreApplication::processEvents();
            const QRect onScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
            EXPECT_TRUE(window.rect().contains(inWindow(window, *card)) &&
                        screen->availableGeometry().contains(onScreen))
                << "the version card at " << onScreen.y() << ", " << card->height() << " px high";
            for (const QLabel* line : card->findChildren<QLabel*>()) {
                EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
            }
            for (const QPushButton* button : window.findChildren<QPushButton*>()) {
                if (button->isVisible()) {
                    EXPECT_TRUE(window.rect().contains(inWindow(window, *button))) << button->text().toStdString();
                }
            }
            // Beside the details, the grid has room for a whole card.
            if (withProject) {
                auto* grid = window.findChild<QListView*>(QStringLiteral("projectList"));
                ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->horizontalScrollBar()->isVisible(); }));
                const QRect first = grid->visualRect(grid->model()->index(0, 0));
                EXPECT_LE(first.right(), grid->viewport()->rect().right())
                    << "a card " << first.width() << " px wide in " << grid->viewport()->width();
            }
        }
    }
}

TEST_F(HubWindowFitTest, EditorsPageKeepsEveryButtonInsideWithEditorsInstalled)
{
    // Where a user's editors go, under a home folder with a name as long as a real one,
    // or where a build put them, under a generated name.
    const std::filesystem::path roots[] = {
        folder_.path() / "home" / "alexandra.vandenberghe" / ".local" / "share" / "Orvane" / "Orvane" / "Editors",
        folder_.path() / "build" / kLongName / "Editors",
    };
    const std::vector<std::string> versions{"0.1.0-beta.3", "0.2.0", "0.3.0-alpha.1", "1.0.0"};
    for (const std::filesystem::path& root : roots) {
        for (const std::size_t count : {std::size_t{1}, versions.size()}) {
            SCOPED_TRACE(testing::Message() << count << " installed in " << root.string());
            editorsPageKeepsEveryButtonInside(root, versions, count);
        }
    }
}

void HubWindowFitTest::editorsPageKeepsEveryButtonInside(const std::filesystem::path& root,
                                                         const std::vector<std::string>& versions, std::size_t count)
{
    const QString rootText = QString::fromStdString(root.string());
    for (std::size_t i = 0; i < count; ++i) {
        test::installEditor(root, versions[i]);
    }
    HubWindow window(context_, offlineSource(root));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // As after a launch that failed: the reason names the editor's path.
    const QString program = rootText + QStringLiteral("/0.1.0-beta.3/bin/orvane-editor");
    window.showEditorsPage(QStringLiteral("Could not start %1: the program ended at once.").arg(program));
    auto* page = window.findChild<EditorsPage*>();
    auto* scroll = page->findChild<QScrollArea*>();

    const QSize opening = window.size();
    for (const QSize size : {opening, smallestSize(window)}) {
        SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
        window.resize(size);
        const QWidget& viewport = *scroll->viewport();
        const QWidget& content = *scroll->widget();
        const auto visibleButtons = [&] {
            QStringList texts;
            for (const QPushButton* button : page->findChildren<QPushButton*>()) {
                if (button->isVisible()) {
                    texts.append(button->text());
                }
            }
            return texts;
        };
        // Laid out at this size: the rows are in, and the page is as wide as it will be.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return visibleButtons().count(QStringLiteral("Remove")) == static_cast<qsizetype>(count) &&
                   content.width() == std::max(viewport.width(), content.minimumSizeHint().width());
        }));
        EXPECT_LE(content.width(), viewport.width()) << "the page is wider than its view";
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        // The failed start's message and the folder the editors go to among them.
        expectEveryLabelWhole(*page, viewport);
        for (const QPushButton* button : page->findChildren<QPushButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            const QRect shown(button->mapTo(&viewport, QPoint(0, 0)), button->size());
            EXPECT_TRUE(shown.left() >= 0 && shown.right() < viewport.width()) << button->text().toStdString();
            // One editor leaves room for all of it without scrolling down.
            if (count == 1 && size == opening) {
                EXPECT_TRUE(viewport.rect().contains(shown)) << button->text().toStdString();
            }
        }
        const QStringList texts = visibleButtons();
        for (const QString text :
             {"Show Folder", "Build Support", "Remove", "Add Local Build…", "Refresh", "Install Latest"}) {
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        }

        // Each program's path gives way, whole in its tool tip.
        int paths = 0;
        for (QLabel* line : page->findChildren<QLabel*>(QStringLiteral("editorsRowSubtitle"))) {
            if (line->text().startsWith(rootText)) {
                ++paths;
                const auto* elided = dynamic_cast<const ElidedLabel*>(line);
                EXPECT_TRUE(elided != nullptr && elided->isElided()) << line->text().toStdString();
                EXPECT_EQ(test::shownToolTip(*line, line->rect().center()), line->text());
            }
        }
        EXPECT_EQ(paths, static_cast<int>(count));
    }
}

TEST_F(HubWindowFitTest, NewProjectShowsEveryTemplateWholeInsideALaptopScreen)
{
    NewProjectDialog dialog(context_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    expectInsideALaptopScreen(dialog);

    auto* templates = dialog.findChild<QListWidget*>(QStringLiteral("templateList"));
    ASSERT_GE(templates->count(), 5);
    const auto outsideTheRow = [&] {
        QStringList cut;
        for (int row = 0; row < templates->count(); ++row) {
            const QRect card = templates->visualRect(templates->model()->index(row, 0));
            if (!templates->viewport()->rect().contains(card)) {
                cut.append(templates->item(row)->text());
            }
        }
        return cut;
    };
    for (const QSize size : {dialog.size(), smallestSize(dialog)}) {
        SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
        dialog.resize(size);
        // The list lays its cards out again on a later turn of the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outsideTheRow().isEmpty(); }))
            << "cut off: " << outsideTheRow().join(", ").toStdString();
        EXPECT_FALSE(templates->horizontalScrollBar()->isVisible());
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            EXPECT_TRUE(dialog.rect().contains(inWindow(dialog, *button))) << button->text().toStdString();
        }
    }

    // A location as deep as a user may type, or through a long name: the dialog keeps
    // its width and shows where the project goes whole.
    const int width = dialog.width();
    for (const Placement& placement : placements("/home/alexandra.vandenberghe")) {
        SCOPED_TRACE(placement.name);
        dialog.findChildren<QLineEdit*>().at(1)->setText(QString::fromStdString(placement.under.string()));
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.width(), width);
        expectInsideALaptopScreen(dialog);
        expectEveryLabelWhole(dialog, dialog);
    }
}

TEST_F(HubWindowFitTest, ProjectSettingsOfADeepProjectKeepInsideALaptopScreen)
{
    for (const Placement& placement : placements(folder_.path())) {
        SCOPED_TRACE(placement.name);
        auto project = Project::create(placement.under / "Demo", "Demo", ProjectTemplate::Empty);
        ASSERT_TRUE(project.has_value());
        test::writeFileBytes(project->contentDir() / "Scenes" / "Levels" / "World 1 - The Long Road Home" /
                                 "Chapter 3 - Through the Mountains at Night (final lighting pass).oscene",
                             "{}");
        ProjectSettingsDialog dialog(*project);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        expectInsideALaptopScreen(dialog);
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            EXPECT_TRUE(dialog.rect().contains(inWindow(dialog, *button))) << button->text().toStdString();
        }
        // The location among them, whole.
        expectEveryLabelWhole(dialog, dialog);
    }
}

TEST_F(HubWindowFitTest, BannerTextStaysClearOfItsPicture)
{
    HubWindow window(context_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* banner = window.findChild<HeroBanner*>();
    // The banner as drawn over a picture of one colour.
    const auto drawnOver = [&](const QColor& colour) {
        QImage picture(800, 240, QImage::Format_RGB32);
        picture.fill(colour);
        banner->setBackground(picture);
        return test::grabWidget(*banner);
    };
    for (const QSize size : {window.size(), smallestSize(window)}) {
        SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
        window.resize(size);
        QCoreApplication::processEvents();
        // Where the greeting, the line below it and the buttons are drawn.
        QRect text;
        for (const QWidget* part : banner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            text |= QRect(part->pos(), part->sizeHint().boundedTo(part->size()));
        }
        ASSERT_FALSE(text.isEmpty());
        const QImage red = drawnOver(Qt::red);
        const QImage green = drawnOver(Qt::green);
        EXPECT_TRUE(test::imagesMatch(red.copy(text), green.copy(text), 1)) << "the picture shows behind the text";
        const QRect beside(text.right() + 1, 0, banner->width() - text.right() - 1, banner->height());
        EXPECT_FALSE(test::imagesMatch(red.copy(beside), green.copy(beside), 1)) << "no picture beside the text";
    }
}

} // namespace
} // namespace orvane::app
