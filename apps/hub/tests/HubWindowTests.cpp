// The hub window offscreen over a recent-projects list of its own: count and greeting
// for 0, 1 and 2 projects, selection kept or restored by refresh, a search that hides
// every card, the About page's one device query, the Editors page on request and the
// two signals. Each test has a settings file of its own.

#include <orvane/hub/HubWindow.h>

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/test/Files.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

class HubWindowTest : public orvane::test::WindowTest {
protected:
    // Registers a project whose descriptor exists, opened at `lastOpened` order.
    std::filesystem::path addProject(const std::string& name)
    {
        const std::filesystem::path descriptor = folder / name / (name + ".orvane");
        test::writeFileBytes(descriptor, R"({"format":"orvane.project","version":1,"name":")" + name + R"("})");
        context.recentProjects().touch(descriptor, name);
        return descriptor;
    }

    static QStackedWidget* pages(HubWindow& window)
    {
        return window.findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QListView* list(HubWindow& window) { return window.findChild<QListView*>(QStringLiteral("hubProjects")); }
    static QString currentPath(HubWindow& window)
    {
        return list(window)->currentIndex().data(ProjectListModel::DescriptorPathRole).toString();
    }
    static bool hasLabel(const QWidget& widget, const QString& text)
    {
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&widget)) {
                return true;
            }
        }
        return false;
    }
    static QButtonGroup* navigation(HubWindow& window) { return window.findChild<QButtonGroup*>(); }

    test::TempDir folder;
    AppContext context{AppOptions{}};
};

TEST_F(HubWindowTest, CountAndGreetingFollowTheNumberOfProjects)
{
    struct Case {
        int projects;
        const char* count;
        const char* greeting;
    };
    for (const Case& c : {Case{0, "Nothing here yet", "Welcome to Orvane"}, Case{1, "1 project", "Welcome back"},
                          Case{2, "2 projects", "Welcome back"}}) {
        SCOPED_TRACE(c.projects);
        for (int i = static_cast<int>(context.recentProjects().entries().size()); i < c.projects; ++i) {
            addProject("P" + std::to_string(i));
        }
        HubWindow window(context);
        EXPECT_TRUE(hasLabel(window, QString::fromLatin1(c.count)));
        EXPECT_TRUE(hasLabel(window, QString::fromLatin1(c.greeting)));
        EXPECT_EQ(hasLabel(window, QStringLiteral("No projects yet")), c.projects == 0);
        EXPECT_EQ(window.findChild<ProjectDetailsPanel*>()->isVisibleTo(&window), c.projects > 0);
    }
}

TEST_F(HubWindowTest, RefreshKeepsTheCurrentProjectOrFallsBackToTheFirstAndHidesDetailsWhenEmpty)
{
    const auto older = addProject("Older");
    const auto newer = addProject("Newer");
    HubWindow window(context);
    ASSERT_EQ(list(window)->model()->rowCount(), 2);
    EXPECT_EQ(currentPath(window), QString::fromStdString(newer.string()));

    // The current project stays current although a new one now sorts before it.
    list(window)->setCurrentIndex(list(window)->model()->index(1, 0));
    EXPECT_EQ(currentPath(window), QString::fromStdString(older.string()));
    const auto newest = addProject("Newest");
    window.refresh();
    EXPECT_EQ(currentPath(window), QString::fromStdString(older.string()));

    // The current project gone from the list: the first card becomes current.
    context.recentProjects().remove(older);
    window.refresh();
    EXPECT_EQ(currentPath(window), QString::fromStdString(newest.string()));
    EXPECT_TRUE(window.findChild<ProjectDetailsPanel*>()->isVisibleTo(&window));

    context.recentProjects().remove(newest);
    context.recentProjects().remove(newer);
    window.refresh();
    EXPECT_FALSE(list(window)->currentIndex().isValid());
    EXPECT_FALSE(window.findChild<ProjectDetailsPanel*>()->isVisibleTo(&window));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("No projects yet")));
}

TEST_F(HubWindowTest, ASearchThatHidesEveryCardKeepsTheGrid)
{
    addProject("Alpha");
    HubWindow window(context);
    window.findChild<QLineEdit*>(QStringLiteral("hubSearch"))->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(list(window)->model()->rowCount(), 0);
    EXPECT_TRUE(list(window)->isVisibleTo(&window));
    EXPECT_FALSE(hasLabel(window, QStringLiteral("No projects yet")));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("1 project")));
}

TEST_F(HubWindowTest, AboutQueriesTheDevicesOnItsFirstVisitOnly)
{
    HubWindow window(context);
    auto* devices = window.findChild<QLabel*>(QStringLiteral("hubDevices"));
    ASSERT_NE(devices, nullptr);
    for (int page : {0, 1, 2}) {
        navigation(window)->button(page)->click();
        EXPECT_EQ(pages(window)->currentIndex(), page);
    }
    EXPECT_EQ(devices->text(), QStringLiteral("Querying…"));

    navigation(window)->button(3)->click();
    EXPECT_EQ(pages(window)->currentIndex(), 3);
    const QString report = devices->text();
    EXPECT_TRUE(report.contains(QStringLiteral("llvmpipe")) ||
                report.startsWith(QStringLiteral("Vulkan is not available: ")))
        << report.toStdString();

    // A later visit keeps what the first one showed instead of asking the driver again.
    devices->setText(QStringLiteral("kept"));
    navigation(window)->button(0)->click();
    navigation(window)->button(3)->click();
    EXPECT_EQ(devices->text(), QStringLiteral("kept"));
}

TEST_F(HubWindowTest, ShowEditorsPageSwitchesAndShowsOnlyANonEmptyMessage)
{
    HubWindow window(context);
    window.showEditorsPage(QString());
    EXPECT_EQ(pages(window)->currentIndex(), 1);
    EXPECT_TRUE(navigation(window)->button(1)->isChecked());
    EXPECT_TRUE(window.isVisible());
    const QString message = QStringLiteral("Install an editor to open this project.");
    EXPECT_FALSE(hasLabel(window, message));
    window.showEditorsPage(message);
    EXPECT_TRUE(hasLabel(window, message));
}

TEST_F(HubWindowTest, CardsDetailsAndJoinButtonAskTheOwner)
{
    const auto descriptor = QString::fromStdString(addProject("Alpha").string());
    HubWindow window(context);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);
    QSignalSpy join(&window, &HubWindow::joinSessionRequested);

    emit list(window)->activated(list(window)->model()->index(0, 0));
    emit window.findChild<ProjectDetailsPanel*>()->openRequested(descriptor);
    window.findChild<QPushButton*>(QStringLiteral("hubJoinSession"))->click();

    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(0).at(0).toString(), descriptor);
    EXPECT_EQ(open.at(1).at(0).toString(), descriptor);
    EXPECT_EQ(join.count(), 1);
}

} // namespace
} // namespace orvane::app
