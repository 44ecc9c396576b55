// A project's folder is named by whoever made it: where the hub shows its path in a
// tool tip (the project's card, the details panel's location), a folder named as
// markup shows as typed and makes the hub open no file.

#include <functional>

#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/hub/ProjectCardDelegate.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/WindowTest.h>

#include "RecentProjects.h"

namespace orvane::app {
namespace {

using ProjectNamesAsTextTest = orvane::test::WindowTest;

// The tool tip a widget shows at its middle once shown.
QString toolTipOf(QWidget& widget, QPoint at)
{
    widget.window()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.window()));
    return orvane::test::shownToolTip(widget, at);
}

TEST_F(ProjectNamesAsTextTest, APathThroughAFolderNamedAsMarkupShowsAsTyped)
{
    struct Case {
        const char* place;
        // The tool tip shown for the model's first project, and the path it should show.
        std::function<std::pair<QString, QString>(ProjectListModel& model)> show;
    };
    const Case cases[] = {
        {"the project's card",
         [](ProjectListModel& model) {
             QListView list;
             list.setViewMode(QListView::IconMode);
             list.setGridSize(ProjectCardDelegate::kCardSize);
             list.setItemDelegate(new ProjectCardDelegate(&list));
             list.setModel(&model);
             list.resize(ProjectCardDelegate::kCardSize * 2);
             const QModelIndex first = model.index(0);
             return std::pair{toolTipOf(*list.viewport(), list.visualRect(first).center()),
                              first.data(ProjectListModel::DescriptorPathRole).toString()};
         }},
        {"the details panel's location",
         [](ProjectListModel& model) {
             ProjectDetailsPanel panel;
             panel.resize(600, 700);
             panel.showProject(model.index(0));
             QLabel* location = nullptr;
             for (QLabel* label : panel.findChildren<QLabel*>()) {
                 if (!label->toolTip().isEmpty()) {
                     location = label;
                 }
             }
             if (location == nullptr) {
                 ADD_FAILURE() << "no label with a tool tip";
                 return std::pair<QString, QString>{};
             }
             return std::pair{toolTipOf(*location, location->rect().center()),
                              model.index(0).data(ProjectListModel::FolderRole).toString()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const orvane::test::MarkupName name;
        const RecentProjectSpec project{name.text().toStdString(), "Game.orvane", "Game", 1, ""};
        RecentProjects projects({project});
        ProjectListModel model(projects.registry());
        const auto [shown, expected] = c.show(model);
        EXPECT_TRUE(expected.contains(name.text())) << expected.toStdString();
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
        EXPECT_FALSE(name.opened()) << "the folder's name made the hub open a file";
    }
}

} // namespace
} // namespace orvane::app
