// The Content Browser under a user's hand on the X display: the folder tree shows the
// names of folders six deep, a folder entered with Return is searched by typing at
// once, and F2 selects a file's name without its extension.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor {
namespace {

class ContentBrowserHandTest : public orvane::test::XvfbWindowTest {
protected:
    void SetUp() override
    {
        XvfbWindowTest::SetUp();
        ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("Content")));
    }

    QString root() const { return app::toQString(dir_.path()); }
    QString at(const QString& relative) const { return root() + u'/' + relative; }
    void write(const QString& relative) const
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }

    // The panel shown in its own active window, its list's folder read.
    void show()
    {
        panel_ = std::make_unique<ContentBrowserPanel>(root(), nullptr);
        panel_->resize(700, 400);
        panel_->show();
        panel_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel_.get()));
        waitForFolder();
        list().setFocus();
        ASSERT_TRUE(list().hasFocus());
    }
    QListView& list() const { return *panel_->findChild<QListView*>(); }
    QTreeView& tree() const { return *panel_->findChild<QTreeView*>(); }
    QFileSystemModel& files() const { return *static_cast<QFileSystemModel*>(list().model()); }
    std::string current() const { return files().filePath(list().currentIndex()).toStdString(); }
    void waitForFolder() const
    {
        const QString folder = panel_->currentFolder();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex index = files().index(folder);
                return !files().canFetchMore(index) && files().rowCount(index) == int(QDir(folder).count()) - 2;
            },
            10'000));
    }

    orvane::test::TempDir dir_;
    std::unique_ptr<ContentBrowserPanel> panel_;
};

// Each folder six deep has its whole name in its row (the tree scrolls sideways for
// it), and the current folder's name is in view.
TEST_F(ContentBrowserHandTest, TheFolderTreeShowsTheNamesOfFoldersSixDeep)
{
    const QStringList chain{"Content",       "Forest Path",   "Ancient Ruins", "Lower Vaults",
                            "Flooded Halls", "Hidden Shrine", "Inner Sanctum"};
    const QString deepest = at(chain.join(u'/'));
    ASSERT_TRUE(QDir().mkpath(deepest));
    show();
    panel_->navigate(deepest);
    const auto* folders = static_cast<const QSortFilterProxyModel*>(tree().model());
    QString path = root();
    for (const QString& name : chain) {
        SCOPED_TRACE(name.toStdString());
        path += u'/' + name;
        const QModelIndex row = folders->mapFromSource(files().index(path));
        ASSERT_TRUE(row.isValid());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return tree().visualRect(row).width() >= tree().sizeHintForIndex(row).width(); }, 10'000))
            << "a row " << tree().visualRect(row).width() << " px wide for a name that needs "
            << tree().sizeHintForIndex(row).width();
    }
    const QModelIndex shown = tree().currentIndex();
    ASSERT_EQ(files().filePath(folders->mapToSource(shown)), deepest);
    const QRect name(tree().visualRect(shown).topLeft(), tree().sizeHintForIndex(shown));
    EXPECT_TRUE(tree().viewport()->rect().contains(name)) << "name at " << name.left() << ".." << name.right()
                                                          << " of a view " << tree().viewport()->width() << " px wide";
}

// Return on a folder enters it: its first row becomes current, so the letters typed
// next find a file in it, not beside the folder left. Going up points at the first row
// of the folder above.
TEST_F(ContentBrowserHandTest, TypingAfterEnteringAFolderWithReturnFindsInIt)
{
    for (const char* name : {"Content/bark.txt", "Content/Forest/alpha.txt", "Content/Forest/bravo.txt"}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at(QString::fromLatin1(name))).path()));
        write(QString::fromLatin1(name));
    }
    show();
    list().setCurrentIndex(files().index(at("Content/Forest")));
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_EQ(panel_->currentFolder(), at("Content/Forest"));
    waitForFolder();
    QTest::keyClicks(&list(), QStringLiteral("b"));
    EXPECT_EQ(current(), at("Content/Forest/bravo.txt").toStdString());

    // Up into a folder already read: its first row is current at once.
    QTest::keyClick(&list(), Qt::Key_Backspace);
    ASSERT_EQ(panel_->currentFolder(), at("Content"));
    EXPECT_EQ(list().currentIndex().parent(), list().rootIndex());
    EXPECT_EQ(list().currentIndex().row(), 0);
}

// F2 selects what comes before the extension; the typed name keeps it. A name without
// an extension, and a folder's, are selected whole.
TEST_F(ContentBrowserHandTest, F2SelectsTheNameWithoutItsExtension)
{
    write("Content/Probe.lua");
    write("Content/Notes");
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("Content/Levels.old")));
    show();
    struct Case {
        const char* name;
        const char* selected;
        const char* typed;
        const char* renamed;
    };
    for (const Case& c :
         {Case{"Probe.lua", "Probe", "Renamed", "Renamed.lua"}, Case{"Notes", "Notes", "Jottings", "Jottings"},
          Case{"Levels.old", "Levels.old", "Stages", "Stages"}}) {
        SCOPED_TRACE(c.name);
        const QString before = at(QStringLiteral("Content/") + QString::fromLatin1(c.name));
        list().setCurrentIndex(files().index(before));
        QTest::keyClick(&list(), Qt::Key_F2);
        auto* editor = list().findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText().toStdString(), c.selected);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        const QString after = at(QStringLiteral("Content/") + QString::fromLatin1(c.renamed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(after) && !QFileInfo::exists(before); }, 10'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list().findChild<QLineEdit*>() == nullptr; }, 10'000));
    }
}

} // namespace
} // namespace orvane::editor
