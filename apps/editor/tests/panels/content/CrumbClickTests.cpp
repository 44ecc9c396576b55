// The Content Browser's crumbs clicked with the mouse on the X display, as a user
// clicks them: a crumb, or an entry of the "…" menu of folded crumbs, opens its
// folder, and the button or entry clicked outlives the click that replaces it (it is
// freed once the click has returned, never inside its own mouse handler).

#include <functional>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/BreadcrumbBar.h>

namespace orvane::editor {
namespace {

// Whether `object` was destroyed while `click` ran, that is inside the handlers of
// the click's own events.
bool destroyedDuring(QObject& object, const std::function<void()>& click)
{
    bool clicking = true;
    bool destroyed = false;
    QObject watch;
    QObject::connect(&object, &QObject::destroyed, &watch, [&] { destroyed = clicking; });
    click();
    clicking = false;
    return destroyed;
}

class CrumbClickTest : public orvane::test::XvfbWindowTest {
protected:
    QString root() const { return app::toQString(dir_.path()); }

    orvane::test::TempDir dir_;
};

TEST_F(CrumbClickTest, AClickedCrumbOpensItsFolderAndOutlivesTheClick)
{
    const QString deep = root() + QStringLiteral("/Content/Characters/Enemies/ForestLevel/Animations");
    ASSERT_TRUE(QDir().mkpath(deep));
    ContentBrowserPanel panel(root(), nullptr);
    panel.resize(1000, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* bar = panel.findChild<BreadcrumbBar*>();
    ASSERT_NE(bar, nullptr);

    // A shown crumb: "Content".
    panel.navigate(deep);
    QPointer<QToolButton> crumb = bar->crumbButtons()[1];
    ASSERT_TRUE(QTest::qWaitFor([&] { return crumb->isVisible(); }));
    EXPECT_FALSE(destroyedDuring(*crumb, [&] { QTest::mouseClick(crumb, Qt::LeftButton); }))
        << "the crumb was freed inside its own mouse handler";
    EXPECT_EQ(panel.currentFolder(), root() + QStringLiteral("/Content"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return crumb.isNull(); })) << "the replaced crumb is freed";

    // The first crumb, folded into the "…" menu of a narrow panel: the project folder.
    panel.resize(panel.minimumSizeHint().width(), 300);
    panel.navigate(deep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->foldButton()->isVisible(); }));
    QTest::mouseClick(bar->foldButton(), Qt::LeftButton);
    QMenu& menu = *bar->foldMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QPointer<QAction> entry = menu.actions().front();
    EXPECT_FALSE(destroyedDuring(*entry, [&] {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
    })) << "the entry was freed inside its menu's mouse handler";
    EXPECT_EQ(panel.currentFolder(), root());
    EXPECT_TRUE(QTest::qWaitFor([&] { return entry.isNull(); })) << "the replaced entry is freed";
}

} // namespace
} // namespace orvane::editor
