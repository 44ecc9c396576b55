// The hub window offscreen over a recent-projects list and an editors folder of its
// own, without a release feed, with projects made as the new-project dialog makes
// them: count and greeting for 0, 1 and 2 projects, selection kept or restored by
// refresh, search and sort, the About page's one device query, the Editors page on
// request, the signals, and the project actions (drop, add, open, new, settings,
// remove, the cards' menu) with every box they open answered. Each test has a
// settings file of its own.

#include <orvane/hub/HubWindow.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/hub/HeroBanner.h>
#include <orvane/hub/NewProjectDialog.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "DesktopCatcher.h"
#include "FindButton.h"
#include "NoVulkanDriver.h"
#include "OfflineSource.h"

namespace orvane::app {
namespace {

using test::DialogAnswer;

// The tests compare paths as these strings, so an expected path matches a card only when both
// spell the path the same way, separators included.
QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Answers the next modal dialog when it is a T, through `respond`; anything else
// fails the test and is closed.
template <typename T>
DialogAnswer answerDialog(const std::string& expected, std::function<void(T&)> respond)
{
    // The callback is captured by value because the returned object runs it later, from inside the
    // dialog's event loop, when this function has long returned.
    return DialogAnswer(expected, DialogAnswer::Source::Modal, [respond](QWidget& widget) -> std::string {
        // The cast also accepts subclasses, so answerDialog<QDialog> takes whichever dialog comes
        // first, while answerDialog<NewProjectDialog> turns down a message box.
        auto* dialog = qobject_cast<T*>(&widget);
        if (dialog == nullptr) {
            // A non-empty string is the failure report and an empty one means the widget was the
            // expected one. The class name and title tell which dialog came instead.
            return std::string(widget.metaObject()->className()) + " '" + widget.windowTitle().toStdString() +
                   "' appeared";
        }
        respond(*dialog);
        return {};
    });
}

// Presses OK on the next message box after checking its title and text, which must
// not be read as markup (paths and load errors may hold anything).
DialogAnswer expectBox(const QString& title, const QString& body)
{
    // Title and text go into the description as well, so that a box that never came can be told
    // from the others a test waits for.
    return DialogAnswer("a '" + title.toStdString() + "' box saying '" + body.toStdString() + "'",
                        DialogAnswer::Source::Modal, [title, body](QWidget& widget) -> std::string {
                            auto* box = qobject_cast<QMessageBox*>(&widget);
                            // Both strings are compared whole. A null box is tested first, which
                            // lets the message below add the text only when there is one.
                            if (box == nullptr || box->windowTitle() != title || box->text() != body) {
                                return "'" + widget.windowTitle().toStdString() + "' appeared" +
                                       (box ? " saying '" + box->text().toStdString() + "'" : std::string());
                            }
                            // QMessageBox guesses the format by default, so this passes only if
                            // the hub set plain text itself. Otherwise a path containing tags
                            // would be shown as formatting.
                            if (box->textFormat() != Qt::PlainText) {
                                return "its text may be read as markup";
                            }
                            // The click ends the box's own event loop, and only then does the hub
                            // call that opened the box go on.
                            box->button(QMessageBox::Ok)->click();
                            return {};
                        });
}

// Reads the next pop-up menu's entries ("text" or "text (off)") into `entries`, then
// chooses `choice`.
DialogAnswer readMenu(QStringList& entries, const QString& choice)
{
    // `entries` is held by reference and filled when the menu appears, so the caller's list must
    // outlive the returned object. Nothing clears it here: a test that reads two menus clears it
    // in between.
    return DialogAnswer("the project menu", DialogAnswer::Source::Popup,
                        [&entries, choice](QWidget& widget) -> std::string {
                            auto* menu = qobject_cast<QMenu*>(&widget);
                            if (menu == nullptr) {
                                return "no menu appeared";
                            }
                            QAction* chosen = nullptr;
                            for (QAction* action : menu->actions()) {
                                if (action->isSeparator()) {
                                    continue;
                                }
                                // Entries are recorded in menu order before the choice is judged,
                                // so the list is complete even when the choice is not found.
                                entries.append(action->text() + (action->isEnabled() ? "" : " (off)"));
                                // The comparison uses the bare text, without the " (off)" mark, so
                                // callers name an entry the same way whatever its state.
                                if (action->text() == choice) {
                                    chosen = action;
                                }
                            }
                            if (chosen == nullptr) {
                                return "no entry " + choice.toStdString();
                            }
                            // Choosing goes through the menu's own key handling, as a user's
                            // Return would: that triggers the entry and also closes the popup,
                            // which a bare trigger() on the action would leave open.
                            menu->setActiveAction(chosen);
                            QTest::keyClick(menu, Qt::Key_Return);
                            return {};
                        });
}

// Fixture that GoogleTest builds anew for each test, so projects and lists never carry over. A
// window shows projects added before it was built; tests that change the recent list directly
// while a window is open call refresh() before they look.
class HubWindowTest : public orvane::test::WindowTest {
protected:
    // A project as the new-project dialog creates one, not yet on the recent list.
    std::filesystem::path makeProject(const std::string& name)
    {
        // The descriptor ends up at <folder>/<name>/<name>.orvane, a layout that several tests
        // spell out by hand, for example Fresh/Fresh.orvane.
        auto project = Project::create(folder / name, name, ProjectTemplate::Empty);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The error is read only on failure, since the streamed message is not evaluated
        // otherwise; the caller then gets an empty path.
        EXPECT_TRUE(project) << project.error().message;
        return project ? project->descriptorPath() : std::filesystem::path();
    }

    // A project on the recent list, newer than those added before it.
    std::filesystem::path addProject(const std::string& name)
    {
        const std::filesystem::path descriptor = makeProject(name);
        // The touch puts the project at the front of the list, so in recent order the project
        // added last has row 0. The tests derive their row numbers from this.
        context.recentProjects().touch(descriptor, name);
        return descriptor;
    }

    // What the recent-projects file on disk lists, newest first.
    QStringList savedList()
    {
        // A second registry loads the file afresh, so the result shows what was really written and
        // not what the context still holds in memory.
        ProjectRegistry saved(context.recentProjects().storageFile());
        EXPECT_TRUE(saved.load());
        QStringList paths;
        for (const RecentProject& entry : saved.entries()) {
            paths.append(pathText(entry.path));
        }
        return paths;
    }

    static QStackedWidget* pages(HubWindow& window)
    {
        // Only direct children are searched, so a stacked widget nested inside one of the pages
        // can't be taken for the window's own.
        return window.findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QListView* list(HubWindow& window) { return window.findChild<QListView*>(QStringLiteral("projectList")); }
    static QStringList cards(HubWindow& window)
    {
        // The paths come from the model the view uses, so they follow the current search and sort,
        // and a position in this list equals the row of the card.
        QStringList paths;
        const QAbstractItemModel* model = list(window)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            paths.append(model->index(row, 0).data(ProjectListModel::DescriptorPathRole).toString());
        }
        return paths;
    }
    static QString currentPath(HubWindow& window)
    {
        // With no current card the index is invalid and its data converts to an empty string,
        // which equals no project's path.
        return list(window)->currentIndex().data(ProjectListModel::DescriptorPathRole).toString();
    }
    static ProjectDetailsPanel* details(HubWindow& window) { return window.findChild<ProjectDetailsPanel*>(); }
    // isVisibleTo() tells whether the panel would show if the window did. Many tests never show
    // the window, and there isVisible() would be false for everything.
    static bool detailsShown(HubWindow& window) { return details(window)->isVisibleTo(&window); }
    static bool hasLabel(const QWidget& widget, const QString& text)
    {
        // The text must match exactly and the label must not be hidden: the labels of a hidden
        // page still exist as children and would otherwise be found too.
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&widget)) {
                return true;
            }
        }
        return false;
    }
    // The group's button ids equal the page indexes in pages(): 1 is the Editors page and 3 the
    // About page.
    static QButtonGroup* navigation(HubWindow& window) { return window.findChild<QButtonGroup*>(); }

    // Shows the window with its cards laid out.
    static void showLaidOut(HubWindow& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A list view may put its layout off until later. Doing it now gives visualRect() real
        // card positions, which the menu tests aim at.
        list(window)->doItemsLayout();
    }

    // Drags the addresses onto the window and drops them, as a file manager would
    // (Qt hands the drop to the widget that accepted the drag).
    static void drop(HubWindow& window, const QList<QUrl>& urls)
    {
        // Both events only point at this data, so it has to live until the drop has been
        // delivered.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once and returns when the handler is done. A box opened by the
        // drop is therefore already answered when drop() returns.
        QCoreApplication::sendEvent(&window, &enter);
        // Without an accepted drag Qt would never deliver a drop, so going on would test something
        // that can't happen.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        EXPECT_TRUE(event.isAccepted());
    }

    // Declared first because `offline` is built from its path. Members are destroyed in reverse
    // order, so the context is gone before the folder is.
    test::TempDir folder;
    // The windows ask no server: the Editors page, once shown, would look up the
    // build's feed on the internet.
    const launcher::ReleaseSource offline = offlineSource(folder.path() / "editors");
    AppContext context{AppOptions{}};
};

// One fixture serves all three cases. The list grows from case to case, and a new window is built
// each time, so the texts checked are those set by construction, without a refresh.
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
        // Only the missing projects are added: the case for 1 starts at 0 and adds P0, the case
        // for 2 starts at 1 and adds P1.
        for (int i = static_cast<int>(context.recentProjects().entries().size()); i < c.projects; ++i) {
            addProject("P" + std::to_string(i));
        }
        HubWindow window(context, offline);
        EXPECT_TRUE(hasLabel(window, QString::fromLatin1(c.count)));
        EXPECT_TRUE(hasLabel(window, QString::fromLatin1(c.greeting)));
        // Comparing with the condition checks both directions: the empty state must show for 0
        // projects and must be absent for 1 and 2.
        EXPECT_EQ(hasLabel(window, QStringLiteral("No projects yet")), c.projects == 0);
        EXPECT_EQ(detailsShown(window), c.projects > 0);
    }
}

// Selection has to follow the project's path and not its row. Older moves from row 1 to row 2 when
// Newest arrives, and a selection kept by row would land on Newer.
TEST_F(HubWindowTest, RefreshKeepsTheCurrentProjectOrFallsBackToTheFirstAndHidesDetailsWhenEmpty)
{
    const auto older = addProject("Older");
    const auto newer = addProject("Newer");
    HubWindow window(context, offline);
    ASSERT_EQ(list(window)->model()->rowCount(), 2);
    EXPECT_EQ(currentPath(window), pathText(newer));

    // The current project stays current although a new one now sorts before it.
    list(window)->setCurrentIndex(list(window)->model()->index(1, 0));
    EXPECT_EQ(currentPath(window), pathText(older));
    const auto newest = addProject("Newest");
    window.refresh();
    EXPECT_EQ(currentPath(window), pathText(older));

    // The current project gone from the list: the first card becomes current.
    context.recentProjects().remove(older);
    window.refresh();
    // The remaining order is Newest, Newer, so the fallback is row 0 and not a neighbour of the
    // removed card.
    EXPECT_EQ(currentPath(window), pathText(newest));
    EXPECT_TRUE(detailsShown(window));

    // Both go in one step before the refresh, so the window passes straight from two cards to none
    // and must clear the current index as well as the panel.
    context.recentProjects().remove(newest);
    context.recentProjects().remove(newer);
    window.refresh();
    EXPECT_FALSE(list(window)->currentIndex().isValid());
    EXPECT_FALSE(detailsShown(window));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("No projects yet")));
}

TEST_F(HubWindowTest, SearchThatHidesEveryCardKeepsTheGridAndTheSortBoxOrdersByName)
{
    const auto beta = addProject("Beta");
    const auto alpha = addProject("alpha");
    HubWindow window(context, offline);
    EXPECT_EQ(cards(window), QStringList({pathText(alpha), pathText(beta)}));
    auto* sort = window.findChild<QComboBox*>(QStringLiteral("hubSort"));
    sort->setCurrentIndex(1);
    EXPECT_EQ(sort->currentText(), "Name");
    // The lower-case name tests that case is ignored: by character code "Beta" would come before
    // "alpha".
    EXPECT_EQ(cards(window), QStringList({pathText(alpha), pathText(beta)}));
    addProject("Aardvark");
    window.refresh();
    EXPECT_EQ(cards(window).first(), pathText(folder / "Aardvark" / "Aardvark.orvane"));
    sort->setCurrentIndex(0);
    EXPECT_EQ(cards(window).last(), pathText(beta));

    // Setting the text filters at once, so the row count can be read on the next line without
    // waiting.
    window.findChild<QLineEdit*>(QStringLiteral("hubSearch"))->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(list(window)->model()->rowCount(), 0);
    // The empty state belongs to having no projects at all. A search without hits leaves the bare
    // grid, and the count label goes on counting all 3 projects.
    EXPECT_TRUE(list(window)->isVisibleTo(&window));
    EXPECT_FALSE(hasLabel(window, QStringLiteral("No projects yet")));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("3 projects")));
}

TEST_F(HubWindowTest, AboutQueriesTheDevicesOnItsFirstVisitOnly)
{
    HubWindow window(context, offline);
    auto* devices = window.findChild<QLabel*>(QStringLiteral("hubDevices"));
    ASSERT_NE(devices, nullptr);
    // The three other pages are visited first, to show that neither building the window nor
    // switching between them starts the query.
    for (int page : {0, 1, 2}) {
        navigation(window)->button(page)->click();
        EXPECT_EQ(pages(window)->currentIndex(), page);
    }
    EXPECT_EQ(devices->text(), QStringLiteral("Querying…"));

    navigation(window)->button(3)->click();
    EXPECT_EQ(pages(window)->currentIndex(), 3);
    // The text is read right after the click with no wait, so the report has to be complete by the
    // time the page switch returns.
    const QString report = devices->text();
    // The result depends on the machine: either the software driver is among the devices or the
    // report says why there is no Vulkan. Both are accepted, but the waiting text no longer is.
    EXPECT_TRUE(report.contains(QStringLiteral("llvmpipe")) ||
                report.startsWith(QStringLiteral("Vulkan is not available: ")))
        << report.toStdString();

    // A later visit keeps what the first one showed instead of asking the driver again.
    devices->setText(QStringLiteral("kept"));
    navigation(window)->button(0)->click();
    navigation(window)->button(3)->click();
    EXPECT_EQ(devices->text(), QStringLiteral("kept"));
}

// The window is deliberately not shown beforehand, because the call itself has to make it visible.
// The driver guard is declared before the window and so outlives it.
TEST_F(HubWindowTest, ShowEditorsPageSwitchesAndShowsOnlyANonEmptyMessage)
{
    const NoVulkanDriver noDriver;
    HubWindow window(context, offline);
    window.showEditorsPage(QString());
    EXPECT_EQ(pages(window)->currentIndex(), 1);
    EXPECT_TRUE(navigation(window)->button(1)->isChecked());
    EXPECT_TRUE(window.isVisible());
    const QString message = QStringLiteral("Install an editor to open this project.");
    // This also proves that the later match comes from the second call and not from a label that
    // was there all along.
    EXPECT_FALSE(hasLabel(window, message));
    window.showEditorsPage(message);
    EXPECT_TRUE(hasLabel(window, message));
}

TEST_F(HubWindowTest, CardsDetailsAndJoinButtonAskTheOwner)
{
    const QString descriptor = pathText(addProject("Alpha"));
    HubWindow window(context, offline);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);
    QSignalSpy join(&window, &HubWindow::joinSessionRequested);

    // Emitting the view's signal stands for a double click or Return on the card, so the test
    // needs no laid-out window or mouse position.
    emit list(window)->activated(list(window)->model()->index(0, 0));
    findButton(*details(window), QStringLiteral("Open Project"))->click();
    window.findChild<QPushButton*>(QStringLiteral("hubJoinSession"))->click();

    ASSERT_EQ(open.count(), 2);
    // The spy keeps the order of the requests: entry 0 came from the card, entry 1 from the button
    // in the details panel.
    EXPECT_EQ(open.at(0).at(0).toString(), descriptor);
    EXPECT_EQ(open.at(1).at(0).toString(), descriptor);
    EXPECT_EQ(join.count(), 1);
}

TEST_F(HubWindowTest, ActivatingAMissingCardWarnsInsteadOfOpening)
{
    const auto gone = addProject("Gone");
    addProject("Here");
    // The whole project folder goes before the window is built, while the list entry stays, which
    // is what makes the card a missing one.
    std::filesystem::remove_all(gone.parent_path());
    HubWindow window(context, offline);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);
    // The answer must be in place before the signal is emitted, since the box blocks inside that
    // call until it is closed.
    const auto warning =
        expectBox(QStringLiteral("Project missing"), "The project was moved or deleted:\n" + pathText(gone));
    // Gone was added first, so Here has row 0 and Gone row 1.
    emit list(window)->activated(list(window)->model()->index(1, 0));
    EXPECT_TRUE(warning.answered());
    EXPECT_EQ(open.count(), 0);
}

TEST_F(HubWindowTest, ContextMenuOffersOnlyRemovalForMissingProjectsAndNothingOnEmptySpace)
{
    const NoVulkanDriver noDriver;
    const QString here = pathText(addProject("Here"));
    const auto gone = addProject("Gone");
    std::filesystem::remove_all(gone.parent_path());
    HubWindow window(context, offline);
    showLaidOut(window);
    QListView* view = list(window);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);
    // visualRect() is in viewport coordinates, the ones an item view uses for its context menu
    // signal, so the centre of a card can be passed on as it is.
    const auto menuAt = [&](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };

    QStringList entries;
    {
        // The block ends this answer's life before the next one is set up, so two never wait for a
        // popup at the same time.
        const auto answer = readMenu(entries, QStringLiteral("Open"));
        // Gone is the newer project and has row 0, so Here is at row 1. It goes first because
        // removing Gone afterwards moves Here up to row 0.
        emit view->customContextMenuRequested(menuAt(1));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(entries, QStringList({"Open", "Show in File Manager", "Project Settings…", "Remove from List"}));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), here);

    entries.clear();
    {
        const auto answer = readMenu(entries, QStringLiteral("Remove from List"));
        emit view->customContextMenuRequested(menuAt(0));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(entries,
              QStringList({"Open (off)", "Show in File Manager (off)", "Project Settings… (off)", "Remove from List"}));
    EXPECT_EQ(cards(window), QStringList({here}));
    // The file on disk is compared too, since a card that only left the view would be back at the
    // next start.
    EXPECT_EQ(savedList(), QStringList({here}));

    // Below the only card: no menu (one would block this call until answered).
    bool menuShown = false;
    // No answer object fits here, as none of them expects nothing. The timer also fires inside a
    // popup's own event loop, so an unexpected menu is noted and closed and the test fails without
    // hanging.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    watch.start(10);
    emit view->customContextMenuRequested(QPoint(5, view->viewport()->height() - 5));
    // Gives the 10 ms timer several chances to fire in case a menu opened without blocking the
    // call.
    QTest::qWait(30);
    EXPECT_FALSE(menuShown);
}

TEST_F(HubWindowTest, ShowInFileManagerHandsTheProjectFolderToTheDesktop)
{
    const NoVulkanDriver noDriver;
    const auto descriptor = addProject("Shown");
    // Set up for "file" addresses before anything is clicked, so that the requests are collected
    // here and no real file manager is started.
    const DesktopCatcher desktop({QStringLiteral("file")});
    HubWindow window(context, offline);
    showLaidOut(window);
    findButton(*details(window), QStringLiteral("Show"))->click();
    QStringList entries;
    {
        const auto answer = readMenu(entries, QStringLiteral("Show in File Manager"));
        emit list(window)->customContextMenuRequested(
            list(window)->visualRect(list(window)->model()->index(0, 0)).center());
        EXPECT_TRUE(answer.answered());
    }
    const QUrl folderUrl = QUrl::fromLocalFile(pathText(descriptor.parent_path()));
    // The same folder is expected twice, once from the details panel's button and once from the
    // card's menu. The address is that of the folder, not of the descriptor in it.
    EXPECT_EQ(desktop.urls(), QList<QUrl>({folderUrl, folderUrl}));
}

TEST_F(HubWindowTest, RemovingTheSelectedSelectsTheFirstAndRemovingTheLastShowsTheEmptyState)
{
    const auto first = addProject("First");
    const auto second = addProject("Second");
    const auto third = addProject("Third");
    HubWindow window(context, offline);
    QPushButton* remove = nullptr;
    for (QPushButton* button : details(window)->findChildren<QPushButton*>()) {
        // The button is recognised by its tooltip. If that text is reworded, the assertion below
        // stops the test before the null pointer is used.
        if (button->toolTip() == "Remove from list (files stay on disk)") {
            remove = button;
        }
    }
    ASSERT_NE(remove, nullptr);

    list(window)->setCurrentIndex(list(window)->model()->index(1, 0));
    ASSERT_EQ(currentPath(window), pathText(second));
    remove->click();
    EXPECT_EQ(cards(window), QStringList({pathText(third), pathText(first)}));
    // The order was Third, Second, First with row 1 removed. First slides into row 1, but the
    // selection goes to row 0, which is Third.
    EXPECT_EQ(currentPath(window), pathText(third));
    EXPECT_EQ(savedList(), cards(window));
    EXPECT_TRUE(std::filesystem::is_regular_file(second)); // the files stay

    // Two clicks on the same button are enough because each removal selects the first card that is
    // left: first Third goes, then First.
    remove->click();
    remove->click();
    EXPECT_TRUE(cards(window).isEmpty());
    EXPECT_TRUE(savedList().isEmpty());
    EXPECT_FALSE(detailsShown(window));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("No projects yet")));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("Nothing here yet")));
}

TEST_F(HubWindowTest, DroppedDescriptorAndFolderAreAddedInOrderAndAWebAddressIsIgnored)
{
    const auto kept = addProject("Kept");
    const auto byFile = makeProject("ByFile");
    const auto byFolder = makeProject("ByFolder");
    HubWindow window(context, offline);

    // Only dragged addresses are taken.
    QMimeData plain;
    plain.setText(QStringLiteral("not a path"));
    QDragEnterEvent withText(QPoint(10, 10), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so an accepted state afterwards could only come from the
    // window.
    withText.ignore();
    QCoreApplication::sendEvent(&window, &withText);
    EXPECT_FALSE(withText.isAccepted());

    drop(window, {QUrl::fromLocalFile(pathText(byFile)), QUrl::fromLocalFile(pathText(byFolder.parent_path())),
                  QUrl(QStringLiteral("https://example.com/Game.orvane"))});
    // Each added project goes to the front, so the one dropped last comes first: ByFolder, ByFile,
    // then Kept. The folder is listed by the descriptor found in it.
    const QStringList expected{pathText(byFolder), pathText(byFile), pathText(kept)};
    EXPECT_EQ(cards(window), expected);
    EXPECT_EQ(savedList(), expected);
    EXPECT_EQ(currentPath(window), pathText(byFolder));
    EXPECT_TRUE(hasLabel(window, QStringLiteral("3 projects")));
}

TEST_F(HubWindowTest, AddingListsTheDescriptorFileThatExists)
{
    // A descriptor named otherwise than its project: the list must hold the file read.
    const auto created = makeProject("Inner");
    // The folder and the project are still called Inner, so a path put together from either name
    // would point at Inner.orvane, which no longer exists.
    const auto renamed = created.parent_path() / "Outer.orvane";
    std::filesystem::rename(created, renamed);
    HubWindow window(context, offline);
    // The second round passes the folder, where the descriptor has to be found by looking. It
    // resolves to the file already listed, so there must still be one card and not two.
    for (const auto& path : {renamed, renamed.parent_path()}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(window.addExistingProject(pathText(path)));
        EXPECT_EQ(cards(window), QStringList({pathText(renamed)}));
        EXPECT_EQ(currentPath(window), pathText(renamed));
        EXPECT_TRUE(list(window)->currentIndex().data(ProjectListModel::ExistsRole).toBool());
    }
}

TEST_F(HubWindowTest, DroppingWhatIsNoProjectWarnsAndAddsNothing)
{
    const auto kept = addProject("Kept");
    test::writeFileBytes(folder / "notes.txt", "just text");
    std::filesystem::create_directories(folder / "Empty");
    test::writeFileBytes(folder / "Broken" / "Broken.orvane", "{ not json");
    HubWindow window(context, offline);
    struct Case {
        std::filesystem::path path;
        // An empty string accepts any beginning, because startsWith("") is always true. That is
        // why the text is also checked for not being empty.
        std::string error; // how the message begins
    };
    for (const Case& c : {Case{folder / "notes.txt", ""}, Case{folder / "Empty", "no .orvane descriptor found in"},
                          Case{folder / "Broken" / "Broken.orvane", ""}}) {
        SCOPED_TRACE(c.path.string());
        QString shown;
        // expectBox() needs the exact text, which is only partly fixed here, so this answer checks
        // the title and hands the text out through `shown`.
        auto answer = DialogAnswer("a 'Not a Orvane project' box", DialogAnswer::Source::Modal,
                                   [&shown](QWidget& widget) -> std::string {
                                       auto* box = qobject_cast<QMessageBox*>(&widget);
                                       if (box == nullptr || box->windowTitle() != "Not a Orvane project") {
                                           return "'" + widget.windowTitle().toStdString() + "' appeared";
                                       }
                                       shown = box->text();
                                       box->button(QMessageBox::Ok)->click();
                                       return {};
                                   });
        // drop() also expects the event to be accepted: the window takes the address first and
        // reports afterwards that it is no project.
        drop(window, {QUrl::fromLocalFile(pathText(c.path))});
        EXPECT_TRUE(answer.answered());
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.error))) << shown.toStdString();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(cards(window), QStringList({pathText(kept)}));
    }
}

TEST_F(HubWindowTest, NewProjectIsListedSelectedAndOpenedOnceAndACancelDoesNothing)
{
    const NoVulkanDriver noDriver;
    Preferences preferences;
    // Saved before the window and its dialogs exist, so that new projects are created in the
    // test's own folder.
    preferences.projectsDirectory = pathText(folder.path());
    preferences.save();
    addProject("Older");
    HubWindow window(context, offline);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);

    {
        const auto cancel =
            answerDialog<NewProjectDialog>("the new-project dialog", [](NewProjectDialog& dialog) { dialog.reject(); });
        // Two buttons carry this text, and the last argument picks which match is clicked. Between
        // them the test covers both ways into the dialog.
        findButton(window, QStringLiteral("New Project"), 1)->click(); // the banner's
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(open.count(), 0);
    EXPECT_EQ(cards(window).size(), 1);

    {
        const auto create = answerDialog<NewProjectDialog>("the new-project dialog", [](NewProjectDialog& dialog) {
            // The first line edit is the name field; the name typed there gives both the folder
            // and the descriptor file, hence Fresh/Fresh.orvane below.
            dialog.findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("Fresh"));
            findButton(dialog, QStringLiteral("Create Project"))->click();
        });
        findButton(window, QStringLiteral("New Project"), 0)->click(); // the sidebar's
        EXPECT_TRUE(create.answered());
    }
    const QString descriptor = pathText(folder / "Fresh" / "Fresh.orvane");
    // The count is still exact after the cancelled dialog, so creating asks for one open request
    // and not a second one from the selection changing.
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), descriptor);
    EXPECT_EQ(cards(window).first(), descriptor);
    EXPECT_EQ(currentPath(window), descriptor);
    EXPECT_EQ(savedList().first(), descriptor);

    // Created but unreadable by the time the hub reads it back: not listed, yet the
    // owner is still asked to open it (and will say why it cannot).
    const std::filesystem::path damaged = folder / "Damaged" / "Damaged.orvane";
    {
        const auto create = answerDialog<NewProjectDialog>("the new-project dialog", [&](NewProjectDialog& dialog) {
            dialog.findChildren<QLineEdit*>().at(0)->setText(QStringLiteral("Damaged"));
            findButton(dialog, QStringLiteral("Create Project"))->click();
            // This still runs inside the dialog's event loop, after the project was written but
            // before the hub's call returns. The hub therefore reads back "[]", which is valid
            // JSON but no descriptor.
            test::writeFileBytes(damaged, "[]");
        });
        findButton(window, QStringLiteral("New Project"), 0)->click();
        EXPECT_TRUE(create.answered());
    }
    ASSERT_EQ(open.count(), 2);
    EXPECT_EQ(open.at(1).at(0).toString(), pathText(damaged));
    // Older and Fresh remain. The request count went up to 2 all the same, so listing and opening
    // do not depend on each other.
    EXPECT_EQ(cards(window).size(), 2);
    EXPECT_FALSE(cards(window).contains(pathText(damaged)));
}

TEST_F(HubWindowTest, OpenFromDiskAsksTheOwnerWithoutTouchingTheList)
{
    const auto descriptor = makeProject("OnDisk");
    HubWindow window(context, offline);
    QSignalSpy open(&window, &HubWindow::openProjectRequested);
    test::SeenFileDialog seen;
    {
        // The dialog blocks the click below, so the answer is set up first. What the dialog looked
        // like is written to `seen`, which has to outlive it.
        const auto choose = test::answerFileDialog(pathText(descriptor), &seen);
        findButton(window, QStringLiteral("Open Project…"))->click();
        EXPECT_TRUE(choose.answered());
    }
    EXPECT_EQ(seen.title, "Open Orvane project");
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), pathText(descriptor));
    // The hub only passes the chosen path on through the signal; its own list stays as empty as it
    // was.
    EXPECT_TRUE(cards(window).isEmpty());
}

TEST_F(HubWindowTest, SettingsRenameKeepsTheListedFileAndAnUnreadableProjectSaysWhy)
{
    const auto descriptor = addProject("Before");
    HubWindow window(context, offline);
    {
        // The settings dialog is taken as a plain QDialog, so it is known only by its parts: the
        // first line edit holds the name, and the button box has a Save button.
        const auto rename = answerDialog<QDialog>("the project settings", [](QDialog& dialog) {
            dialog.findChild<QLineEdit*>()->setText(QStringLiteral("After"));
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        findButton(*details(window), QStringLiteral("Settings"))->click();
        EXPECT_TRUE(rename.answered());
    }
    EXPECT_EQ(cards(window), QStringList({pathText(descriptor)}));
    // The name shown is now After while the file is still Before.orvane. The card must take the
    // name from the project and keep the path it was listed with.
    EXPECT_EQ(list(window)->model()->index(0, 0).data(ProjectListModel::NameRole).toString(), "After");
    EXPECT_TRUE(list(window)->model()->index(0, 0).data(ProjectListModel::ExistsRole).toBool());
    EXPECT_EQ(savedList(), QStringList({pathText(descriptor)}));

    // Damaged after it was listed: still present, so Settings is on, and it explains.
    test::writeFileBytes(descriptor, "[]");
    window.refresh();
    const auto error = expectBox(QStringLiteral("Cannot load project"),
                                 "'" + pathText(descriptor) + "' is not a Orvane project descriptor");
    // The click itself would do nothing on a disabled button, so an answered box also proves that
    // Settings was enabled.
    findButton(*details(window), QStringLiteral("Settings"))->click();
    EXPECT_TRUE(error.answered());
}

TEST_F(HubWindowTest, WithoutAVulkanDriverTheBannerKeepsItsGradient)
{
    const NoVulkanDriver noDriver;
    // Captures from before the window is built, so warnings from construction count as well.
    const test::LogCapture log;
    HubWindow window(context, offline);
    window.show();
    // The failed attempt to get a renderer comes some time after the window is shown, so the test
    // waits for its error, for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !context.rendererError().isEmpty(); }, 5000));
    // Lets whatever the hub does about the failure run before the banner and the log are looked
    // at.
    QTest::qWait(10);
    EXPECT_TRUE(window.findChild<HeroBanner*>()->background().isNull());
    EXPECT_TRUE(log.texts(LogLevel::Warn, "Hub").empty());
}

// A project's picture that is no file one can read (a FIFO, a link to a device) is
// refused at once: the hub comes up, answers, and shows the placeholder, while a real
// picture of another project arrives once it is decoded off the main thread.
TEST_F(HubWindowTest, PicturesThatAreNoFilesNeverHoldUpTheHub)
{
    const NoVulkanDriver noDriver; // no banner render on the clock
    const auto fifoProject = addProject("Fifo");
    const auto zeroProject = addProject("Zero");
    const auto paintedProject = addProject("Painted");
    const std::filesystem::path fifo = fifoProject.parent_path() / "Saved" / "Thumbnail.png";
    ASSERT_TRUE(test::makeFifo(fifo));
    // Reading /dev/zero to its end never finishes, so this link has to be refused by its kind and
    // not after reading it.
    std::filesystem::create_symlink("/dev/zero", zeroProject.parent_path() / "Saved" / "Thumbnail.png");
    QImage red(64, 36, QImage::Format_RGB32);
    // With a single colour the centre stays red however the picture is scaled or cropped for the
    // card.
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pathText(paintedProject.parent_path() / "Saved" / "Thumbnail.png")));

    // Past this the watchdog frees a FIFO that someone opened: a hub held up on one
    // goes on only then, so nothing of it comes sooner.
    constexpr std::chrono::seconds kFreedAfter(20);
    // Created before the window, as the hub may look for pictures as soon as it is built.
    const test::FifoWatchdog watchdog(fifo, kFreedAfter);
    HubWindow window(context, offline);
    showLaidOut(window);
    QElapsedTimer clock;
    clock.start();
    const QAbstractItemModel* model = list(window)->model();
    // The row is looked up by path on each call, and the picture is read anew, so repeated calls
    // see the placeholder give way to the decoded picture.
    const auto pictureOf = [&](const std::filesystem::path& descriptor) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(ProjectListModel::DescriptorPathRole).toString() == pathText(descriptor)) {
                return index.data(ProjectListModel::ThumbnailRole).value<QPixmap>().toImage();
            }
        }
        ADD_FAILURE() << "no card for " << descriptor;
        return QImage();
    };
    for (const auto& descriptor : {fifoProject, zeroProject}) {
        // Making each card current brings its project into the details panel too, so the panel is
        // put to the same test as the grid. The position in cards() serves as the row.
        list(window)->setCurrentIndex(model->index(cards(window).indexOf(pathText(descriptor)), 0));
        QCoreApplication::processEvents();
    }
    const auto isRed = [](const QImage& picture) {
        return !picture.isNull() && picture.pixelColor(picture.width() / 2, picture.height() / 2) == QColor(Qt::red);
    };
    // The limit of 60 seconds is longer than the 20 after which the watchdog steps in. A hub held
    // up on the FIFO gets this far and then fails the two checks below, which name the cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return isRed(pictureOf(paintedProject)); }, 60'000));
    EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(kFreedAfter).count());
    EXPECT_FALSE(watchdog.freed()) << "the hub opened the FIFO";
    // The placeholder is drawn from the project's name and the card size alone, so drawing it
    // again here gives an image that can be compared pixel by pixel.
    EXPECT_EQ(pictureOf(fifoProject), placeholderThumbnail("Fifo", ProjectListModel::kThumbnailSize).toImage());
    EXPECT_EQ(pictureOf(zeroProject), placeholderThumbnail("Zero", ProjectListModel::kThumbnailSize).toImage());
    EXPECT_EQ(cards(window).size(), 3);
}

} // namespace
} // namespace orvane::app
