// The hierarchy panel over a real scene and editing model, offscreen: the tree and
// its collapsed entities across rebuilds, the search, the selection both ways, drops
// from inside and outside the tree, the context menu and renaming in place.

#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/panels/SceneHierarchyPanel.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/WindowTest.h>

#include "scene/HierarchyTree.h"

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
    QTreeWidgetItem* item(Entity entity) const
    {
        for (QTreeWidgetItemIterator it(panel.tree()); *it != nullptr; ++it) {
            if (HierarchyTree::uuidOf(*it) == scene.uuidOf(entity)) {
                return *it;
            }
        }
        return nullptr;
    }
    QPoint centreOf(Entity entity) const { return tree().visualItemRect(item(entity)).center(); }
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
        tree().setCurrentItem(item(dragged));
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
    ASSERT_EQ(tree().topLevelItemCount(), 2);
    EXPECT_EQ(tree().topLevelItem(0)->text(0), QStringLiteral("A"));
    EXPECT_EQ(tree().topLevelItem(1)->text(0), QStringLiteral("B"));
    ASSERT_EQ(tree().topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree().topLevelItem(1)->child(0)->text(0), QStringLiteral("C"));
    EXPECT_TRUE(item(b)->isExpanded());

    tree().collapseItem(item(b));
    context.renameEntity(scene.uuidOf(a), QStringLiteral("Hero"));
    EXPECT_EQ(item(a)->text(0), QStringLiteral("Hero"));
    EXPECT_FALSE(item(b)->isExpanded());
    context.undoStack().undo();
    EXPECT_FALSE(item(b)->isExpanded());

    // Searching shows matches with their ancestors expanded, in any case.
    for (const char* query : {"c", "C"}) {
        SCOPED_TRACE(query);
        search(query);
        EXPECT_TRUE(item(a)->isHidden());
        EXPECT_FALSE(item(b)->isHidden());
        EXPECT_FALSE(item(c)->isHidden());
        EXPECT_TRUE(item(b)->isExpanded());
    }
    search("");
    EXPECT_FALSE(item(a)->isHidden());
    EXPECT_TRUE(item(b)->isExpanded());
}

TEST_F(HierarchyTest, SelectionFollowsBothWays)
{
    QSignalSpy modelSelection(&context, &EditorContext::selectionChanged);
    context.select(scene.uuidOf(c));
    EXPECT_EQ(modelSelection.count(), 1); // no echo from the tree
    EXPECT_TRUE(item(c)->isSelected());
    EXPECT_EQ(tree().currentItem(), item(c));
    EXPECT_FALSE(item(a)->isSelected());

    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(a));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(b));
    EXPECT_EQ(context.selection(), (std::vector<Uuid>{scene.uuidOf(a), scene.uuidOf(b)}));
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(c));
    EXPECT_EQ(context.selection(), (std::vector<Uuid>{scene.uuidOf(a), scene.uuidOf(b), scene.uuidOf(c)}));
    EXPECT_EQ(tree().currentItem(), item(c)); // the last clicked item is the primary
}

TEST_F(HierarchyTest, DropsInsideTheTreeReparentThroughTheModel)
{
    // P with children P1 and P2; roots A, B (with C), P, X.
    const Entity p = scene.createEntity("P");
    scene.createEntity("P1", Uuid(), p);
    scene.createEntity("P2", Uuid(), p);
    const Entity x = scene.createEntity("X");
    context.notifyStructureChanged();

    const QRect firstChild = tree().visualItemRect(tree().topLevelItem(2)->child(0));
    dragTo(x, {firstChild.center().x(), firstChild.bottom() - 1});
    EXPECT_EQ(names(scene.childrenOf(p)), (std::vector<std::string>{"P1", "X", "P2"}));

    const QRect firstRoot = tree().visualItemRect(tree().topLevelItem(0));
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
    EXPECT_EQ(onItem, (std::vector<std::string>{"Create Child", "-", "Rename", "Duplicate", "Unparent", "-", "Delete"}));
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
    EXPECT_EQ(item(c)->text(0), QStringLiteral("Lamp"));
    ASSERT_EQ(context.undoStack().count(), 1);
    EXPECT_EQ(context.undoStack().undoText(), QStringLiteral("Rename to Lamp"));
}

} // namespace
} // namespace orvane::editor
