// The hierarchy panel over a real scene and editing model, offscreen: the rows and
// their collapsed entities across rebuilds, expanding and collapsing by mouse and
// keys, the search, the selection both ways, drops from inside and outside the tree
// (the dragged entity kept through a peer's change), the picture of a drag out of a
// selection of several, the context menu, renaming in place, a hierarchy far deeper
// than any walk could recurse, and a name longer than a row can show.

#include <string>
#include <vector>

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMap>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSize>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/WindowTest.h>

#include "scene/HierarchyModel.h"
#include "scene/HierarchyTree.h"
#include "scene/SceneHierarchyPanel.h"

namespace orvane::editor {
namespace {

class HierarchyTest : public orvane::test::WindowTest {
public:
    HierarchyTest()
    {
        a = scene.createEntity("A");
        b = scene.createEntity("B");
        c = scene.createEntity("C", Uuid(), b);
        context.setScene(&scene, false);
        panel.resize(300, 400);
        panel.show();
    }

    HierarchyTree& tree() const { return *panel.tree(); }
    HierarchyModel& rows() const { return *qobject_cast<HierarchyModel*>(panel.tree()->model()); }
    // The entity's row; invalid while it has none (under a collapsed entity, searched away).
    QModelIndex item(Entity entity) const { return rows().index(rows().rowOf(scene.uuidOf(entity))); }
    bool shown(Entity entity) const { return item(entity).isValid(); }
    bool expanded(Entity entity) const
    {
        return shown(entity) && rows().row(item(entity).row()).branch == HierarchyModel::Branch::Expanded;
    }
    bool selected(Entity entity) const { return tree().selectionModel()->isSelected(item(entity)); }
    QPoint centreOf(Entity entity) const { return tree().visualRect(item(entity)).center(); }
    // The shown names with their depths, top to bottom.
    std::vector<std::pair<std::string, int>> shownRows() const
    {
        std::vector<std::pair<std::string, int>> result;
        for (int i = 0; i < rows().rowCount(); ++i) {
            result.emplace_back(rows().row(i).text.toStdString(), rows().row(i).depth);
        }
        return result;
    }
    void search(const char* text) { panel.findChild<QLineEdit*>()->setText(QString::fromUtf8(text)); }

    // Sends a drop of `data` at `position` of the tree's viewport. The application
    // delivers a drop to the widget that accepted the drag's entry; an entry carrying a
    // file makes the tree that widget, for drops from inside the tree too.
    void drop(QMimeData* data, const QPoint& position)
    {
        QMimeData entering;
        entering.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/entering"))});
        QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, &entering, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &enter);
        QDropEvent dropped(QPointF(position), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &dropped);
    }
    // Drags the entity's item (made current, as a press would) inside the tree.
    void dragTo(Entity dragged, const QPoint& position)
    {
        tree().setCurrentIndex(item(dragged));
        QMimeData data;
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), {});
        drop(&data, position);
    }

    std::vector<std::string> names(const std::vector<Entity>& entities) const
    {
        std::vector<std::string> result;
        for (const Entity entity : entities) {
            result.push_back(scene.nameOf(entity));
        }
        return result;
    }

    Scene scene{"Hierarchy"};
    EditorContext context;
    SceneHierarchyPanel panel{context, nullptr};
    Entity a = nullEntity;
    Entity b = nullEntity;
    Entity c = nullEntity;
};

TEST_F(HierarchyTest, ShowsTheSceneAndKeepsCollapsedEntitiesCollapsed)
{
    using Rows = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(shownRows(), (Rows{{"A", 0}, {"B", 0}, {"C", 1}}));
    EXPECT_TRUE(expanded(b));
    EXPECT_EQ(rows().row(item(a).row()).branch, HierarchyModel::Branch::None);

    // The expander collapses; the choice outlasts rebuilds, undo included.
    const QRect rowOfB = tree().visualRect(item(b));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::NoModifier,
                      HierarchyTree::expanderRect(rowOfB, 0).center());
    EXPECT_EQ(shownRows(), (Rows{{"A", 0}, {"B", 0}}));
    EXPECT_TRUE(context.selection().empty()); // the expander does not select
    context.renameEntity(scene.uuidOf(a), QStringLiteral("Hero"));
    EXPECT_EQ(shownRows(), (Rows{{"Hero", 0}, {"B", 0}}));
    context.undoStack().undo();
    EXPECT_FALSE(expanded(b));

    // Keys: Right expands, Right again goes to the first child, Left goes up, Left collapses.
    tree().setFocus();
    context.select(scene.uuidOf(b));
    QTest::keyClick(&tree(), Qt::Key_Right);
    EXPECT_TRUE(expanded(b));
    QTest::keyClick(&tree(), Qt::Key_Right);
    EXPECT_EQ(context.selectedUuid(), scene.uuidOf(c));
    QTest::keyClick(&tree(), Qt::Key_Left);
    EXPECT_EQ(context.selectedUuid(), scene.uuidOf(b));
    QTest::keyClick(&tree(), Qt::Key_Left);
    EXPECT_FALSE(expanded(b));
    EXPECT_FALSE(shown(c));

    // Selecting a hidden entity shows it.
    context.select(scene.uuidOf(c));
    EXPECT_TRUE(expanded(b));
    EXPECT_TRUE(selected(c));
    QTest::keyClick(&tree(), Qt::Key_Left);
    QTest::keyClick(&tree(), Qt::Key_Left);
    EXPECT_FALSE(expanded(b));

    // Searching shows matches with their ancestors expanded, in any case.
    for (const char* query : {"c", "C"}) {
        SCOPED_TRACE(query);
        search(query);
        EXPECT_EQ(shownRows(), (Rows{{"B", 0}, {"C", 1}}));
        EXPECT_TRUE(expanded(b));
    }
    search("");
    EXPECT_EQ(shownRows(), (Rows{{"A", 0}, {"B", 0}, {"C", 1}}));
}

TEST_F(HierarchyTest, SelectionFollowsBothWays)
{
    QSignalSpy modelSelection(&context, &EditorContext::selectionChanged);
    context.select(scene.uuidOf(c));
    EXPECT_EQ(modelSelection.count(), 1); // no echo from the tree
    EXPECT_TRUE(selected(c));
    EXPECT_EQ(tree().currentIndex(), item(c));
    EXPECT_FALSE(selected(a));

    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(a));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(b));
    EXPECT_EQ(context.selection(), (std::vector<Uuid>{scene.uuidOf(a), scene.uuidOf(b)}));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(c));
    EXPECT_EQ(context.selection(), (std::vector<Uuid>{scene.uuidOf(a), scene.uuidOf(b), scene.uuidOf(c)}));
    EXPECT_EQ(tree().currentIndex(), item(c)); // the last clicked item is the primary
}

TEST_F(HierarchyTest, DropsInsideTheTreeReparentThroughTheModel)
{
    // P with children P1 and P2; roots A, B (with C), P, X.
    const Entity p = scene.createEntity("P");
    scene.createEntity("P1", Uuid(), p);
    scene.createEntity("P2", Uuid(), p);
    const Entity x = scene.createEntity("X");
    context.notifyStructureChanged();

    const QRect firstChild = tree().visualRect(item(scene.childrenOf(p).front()));
    dragTo(x, {firstChild.center().x(), firstChild.bottom() - 1});
    EXPECT_EQ(names(scene.childrenOf(p)), (std::vector<std::string>{"P1", "X", "P2"}));

    const QRect firstRoot = tree().visualRect(item(a));
    dragTo(c, {firstRoot.center().x(), firstRoot.top() + 1});
    EXPECT_EQ(names(scene.roots()), (std::vector<std::string>{"C", "A", "B", "P"}));

    dragTo(a, {10, tree().viewport()->height() - 5});
    EXPECT_EQ(names(scene.roots()), (std::vector<std::string>{"C", "B", "P", "A"}));

    dragTo(b, centreOf(p));
    EXPECT_EQ(scene.parentOf(b), p);
    const int steps = context.undoStack().count();
    dragTo(p, centreOf(b)); // under its own descendant
    EXPECT_EQ(scene.parentOf(p), nullEntity);
    EXPECT_EQ(context.undoStack().count(), steps);
    EXPECT_EQ(names(scene.roots()), (std::vector<std::string>{"C", "P", "A"}));
}

TEST_F(HierarchyTest, ADropMovesTheEntityPressedThoughAPeersChangeRebuiltTheRows)
{
    const Entity target = scene.createEntity("Target");
    context.notifyStructureChanged();
    const auto id = [&](Entity entity) { return scene.uuidOf(entity); };
    // A and B selected, B the primary; the drag starts on A.
    const auto pressOnA = [&] {
        context.setSelection({id(a), id(b)});
        QTest::mousePress(tree().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(a));
        EXPECT_EQ(context.selectedUuid(), id(b));
    };
    const auto dropOnTarget = [&] {
        QMimeData data;
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), {});
        drop(&data, centreOf(target));
        QTest::mouseRelease(tree().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(target));
    };

    pressOnA();
    ScenePatch rename;
    rename.upserts.push_back(nlohmann::json{{"uuid", id(c).toString()}, {"name", "C2"}});
    context.applyPatch(rename);
    dropOnTarget();
    EXPECT_EQ(scene.parentOf(a), target);
    EXPECT_EQ(scene.parentOf(b), nullEntity);

    // Dragged, then deleted by the peer: the drop moves nothing.
    context.reparent(id(a), Uuid(), -1);
    const int steps = context.undoStack().count();
    pressOnA();
    ScenePatch removal;
    removal.removals.push_back(id(a));
    context.applyPatch(removal);
    dropOnTarget();
    EXPECT_EQ(scene.parentOf(b), nullEntity);
    EXPECT_TRUE(scene.childrenOf(target).empty());
    EXPECT_EQ(context.undoStack().count(), steps);
}

// A drag out of a selection of several carries and pictures only the row it started
// on, the one entity its drop moves.
TEST_F(HierarchyTest, ADragOutOfASelectionShowsOnlyTheRowThatMoves)
{
    context.setSelection({scene.uuidOf(a), scene.uuidOf(c)});
    const QPoint start = centreOf(a);
    QTest::mousePress(tree().viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Two moves with the button held: the first arms the drag, the second starts it.
    for (const int step : {2, 4 * QApplication::startDragDistance()}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, step)),
                         tree().viewport()->mapToGlobal(QPointF(start + QPoint(0, step))), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree().viewport(), &move);
    }
    // The offscreen platform ends a drag at once; the drag object goes with the next
    // pass of the event loop.
    const QDrag* drag = tree().findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    const QRect row = tree().visualRect(item(a));
    const QSize picture = drag->pixmap().deviceIndependentSize().toSize();
    EXPECT_EQ(picture.height(), row.height());
    EXPECT_EQ(picture.width(), row.width());

    // The rows the drag carries, as the item model writes them.
    QByteArray encoded = drag->mimeData()->data(QStringLiteral("application/x-qabstractitemmodeldatalist"));
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    std::vector<int> rowsCarried;
    while (!stream.atEnd()) {
        int carried = 0;
        int column = 0;
        QMap<int, QVariant> roles;
        stream >> carried >> column >> roles;
        rowsCarried.push_back(carried);
    }
    EXPECT_EQ(rowsCarried, std::vector<int>{item(a).row()});
    QTest::mouseRelease(tree().viewport(), Qt::LeftButton, Qt::NoModifier, start);
}

TEST_F(HierarchyTest, FilesDroppedFromOutsideAreReported)
{
    QSignalSpy dropped(&panel, &SceneHierarchyPanel::filesDropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.gltf")), QUrl(QStringLiteral("https://example.com/x")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/two.png"))});
    drop(&files, centreOf(a));
    drop(&files, {10, tree().viewport()->height() - 5});
    ASSERT_EQ(dropped.count(), 2);
    EXPECT_EQ(dropped[0][0].value<Uuid>(), scene.uuidOf(a));
    EXPECT_EQ(dropped[0][1].value<QList<QString>>(),
              (QList<QString>{QStringLiteral("/tmp/one.gltf"), QStringLiteral("/tmp/two.png")}));
    EXPECT_EQ(dropped[1][0].value<Uuid>(), Uuid());
    EXPECT_EQ(scene.roots().size(), 2u);
}

TEST_F(HierarchyTest, ContextMenuOffersCreateAndTheEntityActions)
{
    const auto entriesOf = [](QWidget& popup, std::vector<std::string>& out) {
        for (const QAction* action : static_cast<QMenu&>(popup).actions()) {
            out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        popup.close();
        return std::string();
    };
    std::vector<std::string> onEmpty;
    {
        orvane::test::DialogAnswer answer("context menu", orvane::test::DialogAnswer::Source::Popup,
                                          [&](QWidget& popup) { return entriesOf(popup, onEmpty); });
        emit tree().customContextMenuRequested({10, tree().viewport()->height() - 5});
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(onEmpty, std::vector<std::string>{"Create"});

    std::vector<std::string> onItem;
    {
        orvane::test::DialogAnswer answer("context menu", orvane::test::DialogAnswer::Source::Popup,
                                          [&](QWidget& popup) { return entriesOf(popup, onItem); });
        emit tree().customContextMenuRequested(centreOf(c));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(onItem,
              (std::vector<std::string>{"Create Child", "-", "Rename", "Duplicate", "Unparent", "-", "Delete"}));
    EXPECT_EQ(context.selectedUuid(), scene.uuidOf(c)); // right-click selects

    {
        auto answer = orvane::test::pickMenuEntry(QStringLiteral("Unparent"));
        emit tree().customContextMenuRequested(centreOf(c));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(names(scene.roots()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(HierarchyTest, RenamesInPlaceThroughTheEditor)
{
    tree().setFocus();
    context.select(scene.uuidOf(c));
    QTest::keyClick(&tree(), Qt::Key_F2);
    auto* editor = tree().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Lamp"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits, and the panel renames, each through the event loop.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scene.nameOf(c), "Lamp");
    EXPECT_EQ(item(c).data().toString(), QStringLiteral("Lamp"));
    ASSERT_EQ(context.undoStack().count(), 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Rename to Lamp"));
}

// A name longer than a row shows is cut there, also in the step's text; a rename in
// place edits the whole name while a line holds it, and does not start when not.
TEST_F(HierarchyTest, LongNamesShowCutAndRenameWhole)
{
    const std::string fitting(300, 'F');
    const std::string huge(40'000, 'N');
    scene.rename(a, fitting);
    scene.rename(c, huge);
    context.notifyStructureChanged();
    const QString cut = QString(256, QLatin1Char('F')) + QChar(0x2026);
    EXPECT_EQ(item(a).data().toString(), cut);
    EXPECT_EQ(item(c).data().toString(), QString(256, QLatin1Char('N')) + QChar(0x2026));
    EXPECT_FALSE(item(c).flags() & Qt::ItemIsEditable);

    tree().setFocus();
    context.select(scene.uuidOf(c));
    QTest::keyClick(&tree(), Qt::Key_F2);
    EXPECT_EQ(tree().viewport()->findChild<QLineEdit*>(), nullptr);

    context.select(scene.uuidOf(a));
    QTest::keyClick(&tree(), Qt::Key_F2);
    auto* editor = tree().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), fitting);
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("!"));
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(scene.nameOf(a), fitting + "!");
    EXPECT_EQ(scene.nameOf(c), huge);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Rename to ") + cut);
}

// One parent chain 40,000 deep under A: far deeper than a walk by recursion survives.
TEST_F(HierarchyTest, AChainFortyThousandDeepShowsSearchesAndFollowsTheSelection)
{
    constexpr int kDepth = 40'000;
    Entity leaf = a;
    for (int i = 1; i < kDepth; ++i) {
        leaf = scene.createEntity("Link", Uuid(), leaf);
    }
    scene.rename(leaf, "Bottom");
    context.notifyStructureChanged();
    ASSERT_EQ(rows().rowCount(), kDepth + 2);
    EXPECT_EQ(rows().row(kDepth - 1).depth, kDepth - 1);
    EXPECT_EQ(rows().row(kDepth).text, QStringLiteral("B"));

    // The deepest row selected, scrolled to and drawn.
    context.select(scene.uuidOf(leaf));
    EXPECT_EQ(tree().currentIndex(), item(leaf));
    EXPECT_FALSE(panel.grab().isNull());

    // Collapsed at the top, the chain shows again for its bottom's selection.
    context.clearSelection();
    rows().setExpanded(item(a).row(), false);
    EXPECT_EQ(rows().rowCount(), 3);
    context.select(scene.uuidOf(leaf));
    EXPECT_EQ(rows().rowCount(), kDepth + 2);
    EXPECT_TRUE(selected(leaf));

    search("bottom");
    EXPECT_EQ(rows().rowCount(), kDepth);
    EXPECT_FALSE(shown(b));
    search("");

    // Everything selected: the chain's top and B are what a delete or duplicate takes.
    tree().setFocus();
    QTest::keyClick(&tree(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(context.selection().size(), static_cast<std::size_t>(kDepth + 2));
    EXPECT_EQ(context.selectedRoots(), (std::vector<Entity>{a, b}));
}

} // namespace
} // namespace orvane::editor
