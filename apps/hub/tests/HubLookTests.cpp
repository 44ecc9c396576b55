// The hub under the product's theme, as a user sees it: an accent button shows
// whether it can be pressed, the sidebar's footer shows the build's version whole
// at the sidebar's fixed width in the theme's font, and the details of a project
// whose files are gone say so in the error red.

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/hub/NewProjectDialog.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/launcher/ReleaseSource.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include "FindButton.h"
#include "NoVulkanDriver.h"
#include "OfflineSource.h"
#include "RecentProjects.h"

namespace orvane::app {
namespace {

class HubLookTest : public orvane::test::WindowTest {
protected:
    HubLookTest() { theme::apply(test::testApplication()); }

    test::ScopedApplicationLook look;
    NoVulkanDriver noDriver;
    test::TempDir folder;
    // No feed: the Editors page asks no server, and its install button has nothing
    // to install.
    const launcher::ReleaseSource offline = offlineSource(folder.path() / "editors");
    AppContext context{AppOptions{}};
};

// The button's face beside its text, where the icon-less accent button shows its fill.
QColor faceOf(QPushButton& button)
{
    const QImage picture = test::grabWidget(button);
    const test::RegionStats face = test::regionStats(picture, QRect(4, picture.height() / 2 - 2, 4, 4));
    return QColor(qRound(face.red), qRound(face.green), qRound(face.blue));
}

TEST_F(HubLookTest, DisabledAccentButtonsLookDisabled)
{
    HubWindow window(context, offline);
    NewProjectDialog dialog(context, &window);
    struct Case {
        QWidget* holder;
        QString text;
    };
    for (const Case& c :
         {Case{&window, QStringLiteral("Install Latest")}, Case{&dialog, QStringLiteral("Create Project")}}) {
        SCOPED_TRACE(c.text.toStdString());
        QPushButton* button = findButton(*c.holder, c.text);
        ASSERT_NE(button, nullptr);
        c.holder->show();
        button->setEnabled(true);
        const QColor enabled = faceOf(*button);
        EXPECT_TRUE(test::regionHasColour(test::grabWidget(*button), QRect(4, button->height() / 2 - 2, 4, 4),
                                          theme::colour::kAccent));
        button->setEnabled(false);
        const QColor disabled = faceOf(*button);
        const int apart =
            std::max({std::abs(enabled.red() - disabled.red()), std::abs(enabled.green() - disabled.green()),
                      std::abs(enabled.blue() - disabled.blue())});
        EXPECT_GT(apart, 60) << "enabled " << enabled.name().toStdString() << ", disabled "
                             << disabled.name().toStdString();
        c.holder->hide();
    }
}

TEST_F(HubLookTest, SidebarFooterShowsTheVersionWhole)
{
    HubWindow window(context, offline);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString qt = QString::fromLatin1(qVersion());
    struct Case {
        const char* name;
        QString text;
    };
    for (const Case& c : {Case{"hubVersion", QStringLiteral("Orvane Engine 0.1.0-beta.3")},
                          Case{"hubBuild", QStringLiteral("Release build · Vulkan 1.3 · Qt %1").arg(qt)}}) {
        SCOPED_TRACE(c.name);
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr);
        // The text reads the same; only where it may wrap is marked in it.
        QString shown = label->text();
        shown.replace(QChar(QChar::Nbsp), QLatin1Char(' ')).remove(QChar(0x2060));
        EXPECT_EQ(shown, c.text);
        // Laid out at the sidebar's width, the label has room for all of its text.
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
        EXPECT_LE(needed.width(), room.width()) << "text " << needed.width() << " px wide in " << room.width();
        EXPECT_LE(needed.height(), room.height()) << "text " << needed.height() << " px high in " << room.height();
        EXPECT_TRUE(room.translated(label->mapTo(&window, QPoint(0, 0))).intersected(window.rect()) ==
                    room.translated(label->mapTo(&window, QPoint(0, 0))));
    }
}

TEST_F(HubLookTest, TheEngineRowOfAMissingProjectIsInTheErrorRed)
{
    RecentProjects projects(
        {{"Present", "Present.orvane", "Present", 2}, {"Gone", "Gone.orvane", "Gone", 1, "", false}});
    ProjectListModel model(projects.registry());
    ProjectDetailsPanel panel;
    panel.show();
    struct Case {
        int row;
        QColor colour;
    };
    // The missing project first: the present one after it must lose the red again.
    for (const Case& c : {Case{1, theme::colour::kError}, Case{0, theme::colour::kTextSoft}}) {
        SCOPED_TRACE(c.row);
        panel.showProject(model.index(c.row));
        QLabel* engine = nullptr;
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]->text() == QStringLiteral("Engine")) {
                engine = labels[i + 1];
            }
        }
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->textFormat(), Qt::PlainText);
        EXPECT_EQ(engine->palette().color(engine->foregroundRole()).name(), c.colour.name());
    }
}

} // namespace
} // namespace orvane::app
