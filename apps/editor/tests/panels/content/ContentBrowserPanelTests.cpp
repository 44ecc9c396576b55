// The content browser over a temporary project, offscreen: navigation that never
// leaves the project, the folder tree's filter, opening files by kind, drops,
// renaming, duplicating, moving to the trash and thumbnails repainting one item.

#include <filesystem>
#include <string>

#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QAction>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/widgets/BreadcrumbBar.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

// Takes what the panel hands to the desktop, so no program is started.
class DesktopCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, through the meta-object. It
    // therefore has to stay a slot of a Q_OBJECT class and keep its name and its QUrl parameter.
    void open(const QUrl& url) { urls.append(url); }
};

// A small project in a temporary folder, with file URLs going to the catcher for as long as the
// fixture lives. Panels are locals of the tests, so they are gone before the folder and the
// catcher are destroyed.
class ContentBrowserTest : public orvane::test::WindowTest {
protected:
    ContentBrowserTest()
    {
        // "Saved" exists both at the top and inside Content, so that a filter going by name alone
        // can be told from one that also looks at the depth.
        for (const char* folder : {"Content/Models", "Content/Saved", "Saved/Logs", ".git"}) {
            QDir(root()).mkpath(QString::fromLatin1(folder));
        }
        // The handler is registered for the whole process and refers to the catcher, a member of
        // this fixture, so it has to be taken out again before that member goes.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop_, "open");
    }
    // The body of a destructor runs before the members are destroyed, so no file URL can reach a
    // catcher that is already gone.
    ~ContentBrowserTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QString root() const { return app::toQString(dir_.path()); }
    QString at(const QString& relative) const { return root() + u'/' + relative; }
    // Creates the file or replaces its content; its folder must exist already. The file is closed
    // when the function returns, so the bytes are on disk before a panel looks. Returns the full
    // path.
    QString write(const QString& relative, const QByteArray& bytes = "x") const
    {
        QFile file(at(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
        return at(relative);
    }

    // A shown panel whose file list has loaded the current folder.
    std::unique_ptr<ContentBrowserPanel> makePanel()
    {
        auto panel = std::make_unique<ContentBrowserPanel>(root(), nullptr);
        panel->resize(700, 400);
        panel->show();
        // The file model reads folders in the background. Without the wait the first lookup could
        // find an empty list.
        waitForList(*panel);
        return panel;
    }
    static QListView& list(ContentBrowserPanel& panel) { return *panel.findChild<QListView*>(); }
    static QFileSystemModel& files(ContentBrowserPanel& panel)
    {
        // The list shows the file model itself, with nothing in between, and the cast depends on
        // that. The folder tree has a proxy model in front and needs its indexes mapped.
        return *static_cast<QFileSystemModel*>(list(panel).model());
    }
    // Waits until the model has as many rows for the current folder as the disk has entries, then
    // lays the list out. The assertion needs a void function and leaves only this helper when it
    // fails, not the test that called it.
    static void waitForList(ContentBrowserPanel& panel)
    {
        QFileSystemModel& model = files(panel);
        const QString folder = panel.currentFolder();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex index = model.index(folder);
                // QDir counts "." and ".." too, hence the 2: a folder holding Models and Saved
                // counts 4 and must have 2 rows. canFetchMore is true while the folder has not
                // been asked for yet, when a row count would mean nothing.
                return !model.canFetchMore(index) && model.rowCount(index) == int(QDir(folder).count()) - 2;
            },
            5000));
        // Views put off their layout until the event loop runs. Done now, the item rectangles that
        // pointOf reads are those of the rows just loaded.
        list(panel).doItemsLayout();
    }
    static QModelIndex indexOf(ContentBrowserPanel& panel, const QString& path) { return files(panel).index(path); }
    // The centre of the item, in coordinates of the list's viewport. The path has to be in the
    // folder shown and the list laid out, or the rectangle does not lie on the item.
    static QPoint pointOf(ContentBrowserPanel& panel, const QString& path)
    {
        return list(panel).visualRect(indexOf(panel, path)).center();
    }
    // Plays the part of a drag from outside the window: the viewport gets the enter event first
    // and then the drop, in the order a real drag sends them.
    static void drop(ContentBrowserPanel& panel, const QList<QUrl>& urls, QPoint position)
    {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        QDragEnterEvent enter(position, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list(panel).viewport(), &enter);
        QDropEvent event(QPointF(position), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list(panel).viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
        // The events only point to the mime data and do not own it. Both have been delivered by
        // now, as sendEvent returns after the handlers have run.
        delete mime;
    }
    static void key(ContentBrowserPanel& panel, Qt::Key key) { QTest::keyClick(&list(panel), key); }

    orvane::test::TempDir dir_;
    DesktopCatcher desktop_;
};

TEST_F(ContentBrowserTest, NavigationStaysInsideTheProjectAndWalksUp)
{
    orvane::test::TempDir outside;
    ASSERT_TRUE(QFile::link(app::toQString(outside.path()), at("Content/Out")));
    write("Content/notes.txt");
    auto panel = makePanel();
    auto* up = panel->findChild<QToolButton*>();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(panel->currentFolder(), at("Content"));
    EXPECT_TRUE(up->isEnabled());

    // Each target is refused in favour of the project folder: a folder outside, a file, a missing
    // path, a link that leads out, and a path that climbs out, since "Content/../.." is the
    // project's parent. The last one begins with the same characters as the project's path, so
    // comparing the start of the strings would wrongly accept it.
    const QString cases[] = {
        app::toQString(outside.path()),
        at("Content/notes.txt"),
        at("Content/missing"),
        at("Content/Out"),
        at("Content/../.."),
        root() + "-sibling",
    };
    for (const QString& target : cases) {
        SCOPED_TRACE(target.toStdString());
        // Every round starts in a subfolder, so that ending at the project folder comes from the
        // refused target and is not left over from the round before.
        panel->navigate(at("Content/Models"));
        panel->navigate(target);
        EXPECT_EQ(panel->currentFolder(), root());
        EXPECT_FALSE(up->isEnabled());
    }

    // Backspace at the project folder goes nowhere; one level down it walks up.
    key(*panel, Qt::Key_Backspace);
    EXPECT_EQ(panel->currentFolder(), root());
    panel->navigate(at("Content/Models"));
    auto* bar = panel->findChild<BreadcrumbBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList crumbs;
    for (const BreadcrumbBar::Crumb& crumb : bar->crumbs()) {
        crumbs << crumb.name;
    }
    // The first crumb bears the name of the project folder itself, and nothing above it is
    // offered.
    EXPECT_EQ(crumbs, (QStringList{QFileInfo(root()).fileName(), "Content", "Models"}));
    key(*panel, Qt::Key_Backspace);
    EXPECT_EQ(panel->currentFolder(), at("Content"));
    // The button takes the same way up as Backspace and ends at the project folder, where the
    // first part of the test found it disabled.
    up->click();
    EXPECT_EQ(panel->currentFolder(), root());
}

// In a panel too narrow for a deep path, the crumbs folded into the "…" menu open
// their folders; in a wide one, so do the crumbs shown.
TEST_F(ContentBrowserTest, FoldedAndShownCrumbsOpenTheirFolders)
{
    const QString deep = at("Content/Characters/Enemies/ForestLevel/Animations/Locomotion/Variants");
    ASSERT_TRUE(QDir().mkpath(deep));
    auto panel = makePanel();
    // At its minimum width the panel has no room for eight crumbs, so the outer ones have to go
    // into the menu.
    panel->resize(panel->minimumSizeHint().width(), 400);
    panel->navigate(deep);
    auto* bar = panel->findChild<BreadcrumbBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->foldButton()->isVisible(); }));

    const QList<QAction*> folded = bar->foldMenu()->actions();
    ASSERT_GE(folded.size(), 2);
    // The menu lists the folded crumbs from the outside in: its first entry is the project folder
    // and the second is Content.
    folded.front()->trigger();
    EXPECT_EQ(panel->currentFolder(), root());

    panel->navigate(deep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->foldButton()->isVisible(); }));
    // The first trigger changed the folder and with it the crumbs, so the entries are fetched
    // again after navigating back and the earlier list is not used.
    bar->foldMenu()->actions()[1]->trigger();
    EXPECT_EQ(panel->currentFolder(), at("Content"));

    panel->resize(2000, 400);
    panel->navigate(deep);
    // The last crumb is the folder shown, so the one before it is its parent: here Locomotion,
    // with Variants as the current folder.
    QToolButton* shown = bar->crumbButtons()[bar->crumbButtons().size() - 2];
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isVisible(); }));
    shown->click();
    EXPECT_EQ(panel->currentFolder(), at("Content/Characters/Enemies/ForestLevel/Animations/Locomotion"));
}

TEST_F(ContentBrowserTest, TheTreeHidesTopLevelSavedAndDotFoldersOnly)
{
    auto panel = makePanel();
    auto* tree = panel->findChild<QTreeView*>();
    const QAbstractItemModel* model = tree->model();
    // The names are sorted because the order of the rows is not what this test is about.
    const auto namesUnder = [&](const QModelIndex& parent) {
        QStringList names;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            names << model->index(row, 0, parent).data().toString();
        }
        names.sort();
        return names;
    };
    const QModelIndex top = tree->rootIndex();
    // The tree fills in the background, so the names are polled until Content alone is left.
    // Should that not happen in time, the message lists what the tree did show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return namesUnder(top) == QStringList{"Content"}; }, 5000))
        << namesUnder(top).join(',').toStdString();
    const QModelIndex content = model->index(0, 0, top);
    // The Saved folder inside Content must remain: the rule that hides the name holds for the top
    // level only.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return namesUnder(content) == (QStringList{"Models", "Saved"});
        },
        5000))
        << namesUnder(content).join(',').toStdString();

    // The file list hides nothing it was asked to show.
    panel->navigate(root());
    waitForList(*panel);
    EXPECT_TRUE(indexOf(*panel, at("Saved")).isValid());
}

// The descriptor's lock file holds nothing of the project: the list leaves it out,
// whether it was made by a save while the folder was shown or was there when it was
// shown again, and shows every file of the game's own named "*.lock", also beside a
// file of the same name.
TEST_F(ContentBrowserTest, TheListLeavesOutLockFiles)
{
    for (const char* folder : {"Content/Audio", "Data"}) {
        QDir(root()).mkpath(QString::fromLatin1(folder));
    }
    // Several lock files stand beside a file of the same name, as "door.lock" beside "door". A
    // rule that hides every lock file with such a neighbour would take these away too, and they
    // must stay.
    for (const char* file : {"Content/Audio/door", "Content/Audio/door.lock", "Data/vault", "Data/vault.lock",
                             "Input.json", "Input.json.lock", "notes.lock"}) {
        write(QString::fromLatin1(file));
    }
    write("Game.orvane", "{}");
    auto panel = makePanel();
    // A hidden file still has its row in the model; it is the view that leaves the row out. The
    // index must therefore be valid, and waitForList can go on comparing the model's rows with the
    // entries on disk.
    const auto hidden = [&](const QString& relative) {
        const QModelIndex index = indexOf(*panel, at(relative));
        EXPECT_TRUE(index.isValid()) << relative.toStdString();
        return list(*panel).isRowHidden(index.row());
    };
    panel->navigate(at("Data"));
    waitForList(*panel);
    EXPECT_FALSE(hidden("Data/vault"));
    EXPECT_FALSE(hidden("Data/vault.lock"));
    panel->navigate(at("Content/Audio"));
    waitForList(*panel);
    EXPECT_FALSE(hidden("Content/Audio/door"));
    EXPECT_FALSE(hidden("Content/Audio/door.lock"));

    panel->navigate(root());
    waitForList(*panel);
    // Written while the folder is on show, so its row arrives in a list that is already filled.
    // The wait that follows lasts until the model has counted it.
    write("Game.orvane.lock", "");
    waitForList(*panel);
    EXPECT_TRUE(hidden("Game.orvane.lock"));
    // Leaving and returning shows a folder whose lock file the model already knows, so no new row
    // arrives that could cause it to be hidden.
    panel->navigate(at("Content"));
    panel->navigate(root());
    waitForList(*panel);
    EXPECT_TRUE(hidden("Game.orvane.lock"));
    for (const char* shown : {"Game.orvane", "Input.json", "Input.json.lock", "notes.lock"}) {
        EXPECT_FALSE(hidden(QString::fromLatin1(shown))) << shown;
    }

    // Nor does selecting everything take it along: Content, Data, Saved and the four
    // files, once each.
    list(*panel).selectAll();
    {
        orvane::test::DialogAnswer answer("the delete question", orvane::test::DialogAnswer::Source::Modal,
                                          [](QWidget& widget) -> std::string {
                                              auto* box = qobject_cast<QMessageBox*>(&widget);
                                              if (box == nullptr || box->text() != u"Move 7 items to the trash?") {
                                                  return "asked: " + (box ? box->text().toStdString() : "");
                                              }
                                              // The question is answered with No. The count in its
                                              // text is all that is wanted, and the project stays
                                              // as it was.
                                              box->button(QMessageBox::No)->click();
                                              return {};
                                          });
        key(*panel, Qt::Key_Delete);
        EXPECT_TRUE(answer.answered());
    }
}

TEST_F(ContentBrowserTest, ActivationOpensEachKindItsOwnWay)
{
    // The upper-case endings are intended. "Level.OSCENE" is not taken for a scene and opens as
    // text, whereas "Tree.GLB" still counts as a model.
    const QString scene = write("Content/Level.OSCENE");
    const QString model = write("Content/Tree.GLB");
    const QString material = write("Content/Rock.omat", "{}");
    const QString picture = write("Content/pic.png");
    const QString timeline = write("Content/Intro.otimeline");
    const QString graph = write("Content/Logic.ograph");
    const QString sky = write("Content/Sky.hdr");
    const QString program = write("Content/run.sh", "#!/bin/sh\n");
    // The owner's execute bit is added to the permissions the file already has. The launcher below
    // gets no such bit and must be held back all the same.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString launcher = write("Content/tool.desktop", "[Desktop Entry]\n");
    auto panel = makePanel();

    QSignalSpy code(panel.get(), &ContentBrowserPanel::openCodeRequested);
    QSignalSpy scenes(panel.get(), &ContentBrowserPanel::openSceneRequested);
    QSignalSpy models(panel.get(), &ContentBrowserPanel::addModelRequested);
    QSignalSpy selected(panel.get(), &ContentBrowserPanel::assetSelected);
    QSignalSpy timelines(panel.get(), &ContentBrowserPanel::openTimelineRequested);
    QSignalSpy graphs(panel.get(), &ContentBrowserPanel::openGraphRequested);
    QSignalSpy imports(panel.get(), &ContentBrowserPanel::importRequested);
    // Emits the list's own signal, so the test does not depend on how many clicks the platform
    // wants for an activation.
    const auto activate = [&](const QString& path) { emit list(*panel).activated(indexOf(*panel, path)); };

    activate(scene); // the scene test is exact, the text test is not
    EXPECT_EQ(scenes.count(), 0);
    ASSERT_EQ(code.count(), 1);
    EXPECT_EQ(code.at(0).at(0).toString(), scene);
    activate(model);
    ASSERT_EQ(models.count(), 1);
    EXPECT_EQ(models.at(0).at(0).toString(), model);
    activate(material);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), material);
    activate(timeline);
    EXPECT_EQ(timelines.count(), 1);
    activate(graph);
    EXPECT_EQ(graphs.count(), 1);
    activate(sky);
    ASSERT_EQ(imports.count(), 1);
    // The second argument is the folder the import goes to, here the one the activated file lies
    // in.
    EXPECT_EQ(imports.at(0).at(1).toString(), at("Content"));
    activate(picture);
    ASSERT_EQ(desktop_.urls.size(), 1);
    EXPECT_EQ(desktop_.urls.front(), QUrl::fromLocalFile(picture));

    for (const QString& path : {program, launcher}) {
        SCOPED_TRACE(path.toStdString());
        // The answer is set up before the activation, because the message box opens inside that
        // call and waits there for someone to close it.
        auto answer = orvane::test::answerMessageBox(QMessageBox::Ok);
        activate(path);
        EXPECT_TRUE(answer.answered());
    }
    // Still only the picture: neither the executable script nor the launcher was handed to the
    // desktop.
    EXPECT_EQ(desktop_.urls.size(), 1);

    emit list(*panel).activated(indexOf(*panel, at("Content/Models")));
    EXPECT_EQ(panel->currentFolder(), at("Content/Models"));
}

TEST_F(ContentBrowserTest, DropsMoveProjectFilesAndImportOutsideOnes)
{
    const QString tree = write("Content/Tree.glb");
    const QString rock = write("Content/Rock.omat");
    QDir(root()).mkpath("Content/Models/Deep");
    orvane::test::TempDir outside;
    const QString fbx = app::toQString(outside / "a.fbx");
    // The upper-case ending shows that a dropped picture is recognised whatever the case of its
    // suffix.
    const QString png = app::toQString(outside / "B.PNG");
    for (const QString& path : {fbx, png}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto panel = makePanel();
    QSignalSpy imports(panel.get(), &ContentBrowserPanel::importRequested);

    // On the empty area: project files stay where they are.
    drop(*panel, {QUrl::fromLocalFile(rock)}, QPoint(680, 380));
    // The point lies near the lower right corner of the 700 by 400 panel, away from the few items
    // in the list, so the drop is meant for the folder shown, where the file already is.
    EXPECT_TRUE(QFileInfo::exists(rock));

    // On a folder: moved there; outside files are sorted by kind.
    drop(*panel, {QUrl::fromLocalFile(tree), QUrl::fromLocalFile(fbx), QUrl::fromLocalFile(png)},
         pointOf(*panel, at("Content/Models")));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(at("Content/Models/Tree.glb")));
    ASSERT_EQ(imports.count(), 1);
    // The three dropped files part ways: the model from the project is moved, and only the picture
    // reaches the import signal. The fbx file must not be in its list.
    EXPECT_EQ(imports.at(0).at(0).value<QList<QString>>(), QList<QString>{png});
    EXPECT_EQ(imports.at(0).at(1).toString(), at("Content/Models"));

    // A folder onto its own subfolder is skipped without a word.
    panel->moveInto({at("Content/Models")}, at("Content/Models/Deep"));
    // No answer to a message box is prepared for this move, in line with its being skipped
    // silently. The folder must still be in its old place with its subfolder.
    EXPECT_TRUE(QFileInfo(at("Content/Models/Deep")).isDir());

    // A folder item that links out of the project takes nothing.
    ASSERT_TRUE(QFile::link(app::toQString(outside.path()), at("Content/Out")));
    auto answer = orvane::test::answerMessageBox(QMessageBox::Ok);
    panel->moveInto({rock}, at("Content/Out"));
    EXPECT_TRUE(answer.answered());
    // A refused move leaves the file at its source, and the next line makes sure that no copy of
    // it arrived behind the link.
    EXPECT_TRUE(QFileInfo::exists(rock));
    EXPECT_FALSE(QFileInfo::exists(app::toQString(outside / "Rock.omat")));
}

// Renaming in place, as a user does it: F2 in the file list or an edit in the folder
// tree, a new name typed, Enter.
TEST_F(ContentBrowserTest, AnItemRenamedInPlaceTakesItsNewNameOnDisk)
{
    const QString notes = write("Content/notes.txt", "kept");
    QDir(root()).mkpath("Content/Models/Deep");
    auto panel = makePanel();
    // Takes the base class of both views, so the list and the tree share it. The whole text is
    // selected first because F2 in the list leaves the extension unselected, and the typed name
    // already has one.
    const auto typeName = [](QAbstractItemView& view, const QString& name) {
        auto* editor = view.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return); // the view commits the edit from its event loop
    };

    // F2 edits the current item, so the file has to be made current before the key is sent.
    list(*panel).setCurrentIndex(indexOf(*panel, notes));
    key(*panel, Qt::Key_F2);
    typeName(list(*panel), "Ideas.txt");
    // The rename happens some time after the Return key, so the disk is polled. The content read
    // next shows that the file was renamed and not made anew.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(notes); }, 5000));
    EXPECT_EQ(orvane::test::readFileBytes(app::toPath(at("Content/Ideas.txt"))), "kept");
    // The old name's row goes once the file model has seen the folder change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !indexOf(*panel, notes).isValid(); }, 5000));
    // The renamed file must be the current item under its new name. The view can point at it only
    // once the model has its new row, hence another wait.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list(*panel).currentIndex() == indexOf(*panel, at("Content/Ideas.txt")); }, 5000));

    // A folder that holds the folder shown: the panel goes on showing it.
    panel->navigate(at("Content/Models/Deep"));
    auto* tree = panel->findChild<QTreeView*>();
    const auto* filter = static_cast<const QSortFilterProxyModel*>(tree->model());
    // The tree works with indexes of its proxy model. The index of the file model has to be mapped
    // first, as an index of another model means nothing to the view.
    tree->edit(filter->mapFromSource(indexOf(*panel, at("Content/Models"))));
    typeName(*tree, "Meshes");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(at("Content/Meshes/Deep")).isDir(); }, 5000));
    // The folder shown lies below the renamed one, so its path has to change from
    // "Content/Models/Deep" to "Content/Meshes/Deep" without any navigation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->currentFolder() == at("Content/Meshes/Deep"); }, 5000));
}

// A name that cannot be taken is refused with the reason at the panel, and neither
// the item nor what stands at the name changes.
TEST_F(ContentBrowserTest, ARefusedRenameIsReportedAndChangesNothing)
{
    orvane::test::TempDir outside;
    // This file is never created, so the link made to it below leads nowhere. QFileInfo::exists
    // follows links and calls such a name free, yet the rename has to treat it as taken.
    const QString secret = app::toQString(outside / "secret");
    const QString notes = write("Content/notes.txt", "notes");
    write("Content/taken.txt", "taken");
    ASSERT_TRUE(QFile::link(secret, at("Content/link.txt")));
    auto panel = makePanel();
    struct Case {
        QString name;
        QString reason;
    };
    // The first two names are taken, the others are no plain file names: empty, the parent folder,
    // a path with a slash and a name with a null character. QStringLiteral keeps the text after
    // that character, where a conversion from a plain C string would end at "no".
    const Case cases[] = {
        {"taken.txt", "'" + at("Content/taken.txt") + "' already exists"},
        {"link.txt", "'" + at("Content/link.txt") + "' already exists"},
        {"", "'' is not a file name"},
        {"..", "'..' is not a file name"},
        {"Models/notes.txt", "'Models/notes.txt' is not a file name"},
        {QStringLiteral("no\0tes.txt"), QStringLiteral("'no\0tes.txt' is not a file name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Declared outside the inner block, so that what the box said can still be read after the
        // answer object, which lives for one rename only, is gone.
        orvane::test::SeenBox seen;
        {
            auto answer = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
            // What a view's editor hands the model when the edit ends.
            EXPECT_FALSE(files(*panel).setData(indexOf(*panel, notes), c.name, Qt::EditRole));
            EXPECT_TRUE(answer.answered());
        }
        EXPECT_EQ(seen.title, "Rename");
        EXPECT_EQ(seen.text, "Could not rename notes.txt: " + c.reason);
        // The model must go back to the old name too: showing the refused one would make the list
        // disagree with the disk.
        EXPECT_EQ(indexOf(*panel, notes).data().toString(), "notes.txt");
        EXPECT_EQ(orvane::test::readFileBytes(app::toPath(notes)), "notes");
        EXPECT_EQ(orvane::test::readFileBytes(app::toPath(at("Content/taken.txt"))), "taken");
        EXPECT_EQ(QFileInfo(at("Content/link.txt")).symLinkTarget(), secret);
        // Had the rename gone through the link, a file would now exist at the target's path.
        EXPECT_FALSE(QFileInfo::exists(secret));
    }
}

// Another program swaps the folder with a link to a folder outside while its items
// are renamed: a rename by path would now and then rename a file out there.
TEST_F(ContentBrowserTest, RenamesNeverReachOutsideWhileTheFolderIsSwappedForALink)
{
    namespace fs = std::filesystem;
    const orvane::test::TempDir dir(orvane::test::TempDir::inMemoryBase());
    const fs::path sub = dir / "Game/Content/Sub";
    // Lies beside the project folder "Game", not in it. Both folders hold an "a.txt", and the
    // differing contents tell later which of the two was touched.
    const fs::path outside = dir / "Outside";
    fs::create_directories(sub);
    fs::create_directories(outside);
    orvane::test::writeFileBytes(sub / "a.txt", "ours");
    orvane::test::writeFileBytes(outside / "a.txt", "theirs");
    // The link stands next to Sub and the two are exchanged over and over. The path "Sub/a.txt"
    // thus leads at one moment to the project's file and at the next to the one outside.
    fs::create_directory_symlink(outside, dir / "Game/Content/Link");
    ContentBrowserPanel panel(app::toQString(dir / "Game"), nullptr);
    const QString folder = app::toQString(sub);

    orvane::test::FolderSwap swap(sub, dir / "Game/Content/Link");
    int renamed = 0;
    // A rename that went astray takes "a.txt" away outside and leaves "b.txt" there. Either sign
    // is enough.
    const auto outsideUntouched = [&] { return fs::exists(outside / "a.txt") && !fs::exists(outside / "b.txt"); };
    // Runs at least 1000 rounds, and beyond that only while no rename has succeeded yet, up to
    // 20000. With one success by round 1000 it ends there; with none it goes on. It stops at once
    // if the folder outside has changed.
    for (int n = 0; (n < 1000 || renamed == 0) && n < 20000 && outsideUntouched(); ++n) {
        // A rename may fail when the link is in place, so the file can have either name when a
        // round begins. Trying both directions brings it back into play whichever name it has.
        renamed += panel.rename(folder + "/a.txt", "b.txt").has_value() ? 1 : 0;
        renamed += panel.rename(folder + "/b.txt", "a.txt").has_value() ? 1 : 0;
    }
    // The swapping ends before the results are read, so the checks below look at folders that no
    // longer change places.
    swap.stop();

    // Without a swap or without a successful rename the test would pass having tried nothing, so
    // both must have happened.
    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(renamed, 0);
    EXPECT_TRUE(outsideUntouched()) << "a file outside the project was renamed";
    EXPECT_EQ(orvane::test::readFileBytes(outside / "a.txt"), "theirs");
}

TEST_F(ContentBrowserTest, DuplicateTakesTheNextFreeNumber)
{
    const QString tree = write("Content/Tree.glb", "model");
    write("Content/Tree 2.glb", "other");
    auto panel = makePanel();
    // Set up before the signal is emitted, because the menu opens and is answered while the emit
    // is still running.
    auto pick = orvane::test::pickMenuEntry("Duplicate");
    emit list(*panel).customContextMenuRequested(pointOf(*panel, tree));
    EXPECT_TRUE(pick.answered());
    // "Tree 2.glb" is taken, so the copy gets the number 3. Its bytes must be those of "Tree.glb"
    // and not of the file that holds number 2.
    QFile copy(at("Content/Tree 3.glb"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "model");
}

// A project from elsewhere may show a link to a private file of the user's as one of
// its files: duplicating it must not copy that file into the project.
TEST_F(ContentBrowserTest, DuplicatingALinkThatLeadsOutsideCopiesNothingIn)
{
    orvane::test::TempDir outside;
    const QString key = app::toQString(outside / "key");
    {
        QFile file(key);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PRIVATE KEY");
    }
    ASSERT_TRUE(QFile::link(key, at("Content/Key.txt")));
    auto panel = makePanel();
    auto pick = orvane::test::pickMenuEntry("Duplicate");
    // Two answers wait at the same time: the menu comes first, and the entry picked there leads to
    // the box with the refusal, which is matched by its title and text.
    auto refusal = orvane::test::answerMessageBox(QStringLiteral("Duplicate"), QMessageBox::Ok,
                                                  QStringLiteral("Could not copy Key.txt."));
    emit list(*panel).customContextMenuRequested(pointOf(*panel, at("Content/Key.txt")));
    EXPECT_TRUE(pick.answered());
    EXPECT_TRUE(refusal.answered());
    // This would be the name of the copy, as 2 is the first number a duplicate gets.
    EXPECT_FALSE(QFileInfo::exists(at("Content/Key 2.txt")));
}

TEST_F(ContentBrowserTest, ContextMenusOfferWhatSuitsTheItem)
{
    const QString scene = write("Content/Level.oscene");
    auto panel = makePanel();
    // Opens the context menu at a point of the list and returns the texts of its entries in order,
    // without the separators. The menu is closed with nothing chosen, so asking has no effect on
    // the project.
    const auto entriesAt = [&](QPoint position) {
        QStringList entries;
        orvane::test::DialogAnswer answer("the context menu", orvane::test::DialogAnswer::Source::Popup,
                                          [&entries](QWidget& widget) -> std::string {
                                              auto* menu = qobject_cast<QMenu*>(&widget);
                                              if (menu == nullptr) {
                                                  return "not a menu";
                                              }
                                              for (QAction* action : menu->actions()) {
                                                  if (!action->isSeparator()) {
                                                      entries << action->text();
                                                  }
                                              }
                                              menu->close();
                                              return {};
                                          });
        // The callback fills the list during this call, which is why it may hold a reference to a
        // local variable.
        emit list(*panel).customContextMenuRequested(position);
        EXPECT_TRUE(answer.answered());
        return entries;
    };
    EXPECT_EQ(entriesAt(QPoint(680, 380)), (QStringList{"New", "Import…", "Show in File Manager"}));
    EXPECT_EQ(entriesAt(pointOf(*panel, scene)),
              (QStringList{"Open Scene", "Edit in Code Editor", "Rename", "Duplicate", "Delete", "New", "Import…",
                           "Show in File Manager"}));
    // A folder differs from a file in having no "Duplicate", and its first entry opens it in place
    // of the two editor entries of a scene.
    EXPECT_EQ(entriesAt(pointOf(*panel, at("Content/Models"))),
              (QStringList{"Open", "Rename", "Delete", "New", "Import…", "Show in File Manager"}));
}

TEST_F(ContentBrowserTest, DeletingAsksFirstAndMovesToTheTrash)
{
    // The home trash is used for files on the home folder's file system: home and data
    // folder go beside the project (the data folder is left for the panel to make).
    QDir(root()).mkpath("home");
    orvane::test::ScopedVariable home("HOME", (dir_ / "home").string());
    // The trash of the home folder lies in "Trash" below this folder, which is where the end of
    // the test looks for the deleted files.
    orvane::test::ScopedVariable dataHome("XDG_DATA_HOME", (dir_ / "data").string());
    const QStringList names{"a.txt", "b.txt", "c.txt"};
    for (const QString& name : names) {
        write("Content/" + name);
    }
    auto panel = makePanel();
    QListView& view = list(*panel);
    for (const QString& name : names) {
        // Select adds to what is already selected, so all three files are selected after the loop.
        view.selectionModel()->select(indexOf(*panel, at("Content/" + name)), QItemSelectionModel::Select);
    }
    // Only a chosen Yes moves anything: Return and Escape keep the files.
    for (const auto& [how, keep] : orvane::test::answersOtherThanYes()) {
        SCOPED_TRACE(how);
        orvane::test::SeenBox seen;
        {
            // The answer has to exist before Delete is pressed, as the question waits for it
            // inside the key press.
            auto answer = keep(seen);
            key(*panel, Qt::Key_Delete);
            EXPECT_TRUE(answer.answered());
        }
        EXPECT_EQ(seen.text, "Move 3 items to the trash?");
        for (const QString& name : names) {
            EXPECT_TRUE(QFileInfo::exists(at("Content/" + name)));
        }
    }
    {
        // The files are not selected again. The refused questions must have left the selection
        // alone for all three to go now.
        auto answer = orvane::test::answerMessageBox(QMessageBox::Yes);
        key(*panel, Qt::Key_Delete);
        EXPECT_TRUE(answer.answered());
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(QFileInfo::exists(at("Content/" + name)));
        // The file has to turn up in the trash under its own name; that it is gone from Content
        // would be just as true of a file erased for good.
        EXPECT_TRUE(QFileInfo::exists(root() + "/data/Trash/files/" + name));
    }
}

TEST_F(ContentBrowserTest, AFinishedPreviewRepaintsOnlyItsItem)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = at("Content/pic.png");
    ASSERT_TRUE(image.save(picture));
    // Plain text under a picture's name, so the folder holds a second item that a repaint could
    // wrongly include.
    write("Content/other.png", "not shown yet");
    auto panel = makePanel();
    ThumbnailCache cache(root());
    panel->setThumbnails(&cache);
    // Watching starts after the panel has loaded its folder, so the changes counted are those that
    // follow the request for the preview.
    QSignalSpy changed(&files(*panel), &QAbstractItemModel::dataChanged);
    QSignalSpy ready(&cache, &ThumbnailCache::previewReady);

    // The returned icon is not used: the call is made to start the preview, which is finished in
    // the background.
    panel->iconOf(picture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty() && cache.pending() == 0; }, 5000));
    // Lets events that are still queued be delivered, so that the repaint belonging to the
    // finished preview has been recorded.
    QCoreApplication::processEvents();
    int decorations = 0;
    for (const QList<QVariant>& change : changed) {
        // The third argument lists the roles that changed. The file model reports changes of its
        // own as well, and only those for the decoration alone are previews.
        if (change.at(2).value<QList<int>>() == QList<int>{Qt::DecorationRole}) {
            ++decorations;
            // The first and the last index of the change are both the picture's, so the range
            // covers exactly one item.
            EXPECT_EQ(change.at(0).toModelIndex(), indexOf(*panel, picture));
            EXPECT_EQ(change.at(1).toModelIndex(), indexOf(*panel, picture));
        }
    }
    // There is one repaint for each preview reported ready, no more and no fewer.
    EXPECT_EQ(decorations, ready.count());
    // By now the icon is the preview itself. The pixel is taken from the middle, (32, 32) of 64 by
    // 64, away from any edge.
    EXPECT_EQ(panel->iconOf(picture).pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));
}

} // namespace
} // namespace orvane::editor

#include "ContentBrowserPanelTests.moc"
