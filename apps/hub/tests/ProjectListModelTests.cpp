// The project list and its filter without a window: what each role says about
// present, missing and damaged projects, exact look-up, the search and both orders.

#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>

#include <QPixmap>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/test/QStringPrinter.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/WindowTest.h>

#include "RecentProjects.h"

namespace orvane::app {
namespace {

// Checks the project list as a view would read it, through roles, with no view attached. A test
// describes recent projects as specs, RecentProjects turns them into a registry with folders on
// disk, and ProjectListModel is laid over that registry; the last two tests stack
// ProjectFilterModel on top and read the resulting order with namesInOrder(). Declaration order
// keeps the registry alive longer than the model, and the model longer than the filter. Thumbnails
// are pixmaps, which Qt makes only with a GUI application running, so even these tests need a
// window fixture.
class ProjectListModelTest : public orvane::test::WindowTest {};

// Reads through the abstract interface, so the names come in the order a view of the filter would
// show. The role passes through the proxy to the source row.
QStringList namesInOrder(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.index(row, 0).data(ProjectListModel::NameRole).toString();
    }
    return names;
}

TEST_F(ProjectListModelTest, RolesTellPresentMissingAndDamagedProjectsApart)
{
    const RecentProjectSpec present{"Present", "Present.orvane", "Shown", 300, "0.0.9"};
    const RecentProjectSpec unnamed{"Unnamed", "Demo.orvane", "", 200, ""};
    const RecentProjectSpec missing{"Missing", "Gone.orvane", "Gone", 100, "", false};
    // Broken off in the middle of an array, so it cannot be parsed at all.
    const RecentProjectSpec damaged{"Damaged", "Broken.orvane", "Broken", 50, "", true, "{\"format\": 7, ["};
    RecentProjects projects({present, unnamed, missing, damaged});
    ProjectListModel model(projects.registry());
    ASSERT_EQ(model.rowCount(), 4);

    const QModelIndex first = model.index(0);
    const QString presentPath = toQString(projects.descriptor(present));
    EXPECT_EQ(first.data(Qt::DisplayRole), "Shown");
    EXPECT_EQ(first.data(ProjectListModel::NameRole), "Shown");
    EXPECT_EQ(orvane::test::shownCharacters(first.data(Qt::ToolTipRole).toString()), presentPath);
    EXPECT_EQ(first.data(ProjectListModel::DescriptorPathRole), presentPath);
    EXPECT_EQ(first.data(ProjectListModel::FolderRole), toQString(projects.root() / "Present"));
    EXPECT_EQ(first.data(ProjectListModel::LastOpenedRole).toLongLong(), 300);
    EXPECT_TRUE(first.data(ProjectListModel::ExistsRole).toBool());
    EXPECT_EQ(first.data(ProjectListModel::DescriptionRole), "About Present");
    EXPECT_EQ(first.data(ProjectListModel::EngineVersionRole), "0.0.9");
    EXPECT_EQ(first.data(ProjectListModel::CreatedRole).toLongLong(), 1700000000);
    const auto thumbnail = first.data(ProjectListModel::ThumbnailRole).value<QPixmap>();
    EXPECT_EQ(thumbnail.size(), ProjectListModel::kThumbnailSize);

    // No registered name: the descriptor's file name without its extension.
    EXPECT_EQ(model.index(1).data(Qt::DisplayRole), "Demo");

    // A missing project keeps what the registry knows, but description and date, which only its
    // descriptor could give, fall back to empty and 0.
    const QModelIndex gone = model.index(2);
    EXPECT_FALSE(gone.data(ProjectListModel::ExistsRole).toBool());
    EXPECT_EQ(orvane::test::shownCharacters(gone.data(Qt::ToolTipRole).toString()),
              "Missing: " + toQString(projects.descriptor(missing)));
    EXPECT_EQ(gone.data(ProjectListModel::DescriptionRole), "");
    EXPECT_EQ(gone.data(ProjectListModel::CreatedRole).toLongLong(), 0);

    // A descriptor that cannot be read still counts as present, with nothing from it.
    const QModelIndex broken = model.index(3);
    EXPECT_TRUE(broken.data(ProjectListModel::ExistsRole).toBool());
    EXPECT_EQ(broken.data(ProjectListModel::EngineVersionRole), "");
    EXPECT_EQ(broken.data(ProjectListModel::CreatedRole).toLongLong(), 0);

    EXPECT_FALSE(model.index(0).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    // An index of another model with a row past the end.
    RecentProjects more({present, unnamed, missing, damaged, {"Fifth", "Fifth.orvane", "Fifth", 1}});
    // Asking the four-row model for index(4) would give an invalid index, so a longer one lends a
    // valid index whose row is out of range. data() must therefore check the row and not just the
    // index's validity.
    ProjectListModel longer(more.registry());
    EXPECT_FALSE(model.data(longer.index(4), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.rowCount(first), 0);
}

TEST_F(ProjectListModelTest, IndexOfMatchesOnlyTheExactPath)
{
    const RecentProjectSpec a{"A", "A.orvane", "A", 2};
    const RecentProjectSpec b{"B", "B.orvane", "B", 1};
    RecentProjects projects({a, b});
    ProjectListModel model(projects.registry());
    const QString path = toQString(projects.descriptor(b));
    EXPECT_EQ(model.indexOf(path).row(), 1);
    // Spellings a file system may take for the same file, plus the empty path. B.orvane holds
    // letters of both cases, so the upper-case and lower-case forms really differ from the path.
    // The match is on the string, with no cleaning of doubled slashes or dots.
    for (const QString& near : {path.toUpper(), path.toLower(), QString(path).replace("/B/", "//B/"),
                                QString(path).replace("/B/", "/B/./"), QString()}) {
        EXPECT_FALSE(model.indexOf(near).isValid()) << near.toStdString();
    }
}

// Another person's project may register a name, or write a description or version,
// of hundreds of kilobytes: the list hands the cards and details a cut that they can
// lay out at once, and keeps whole what is short.
TEST_F(ProjectListModelTest, LongNamesDescriptionsAndVersionsFromProjectsAreCutForShowing)
{
    const std::string huge(300000, 'x');
    const nlohmann::json descriptor{{"format", "orvane.project"}, {"version", 1},          {"name", "Big"},
                                    {"description", huge},        {"engineVersion", huge}, {"created", 1}};
    // The huge name is the registered one while the descriptor says "Big", so a run of x under
    // NameRole shows which of the two the list uses.
    RecentProjects projects({{"Big", "Big.orvane", huge, 1, "", true, descriptor.dump()}});
    ProjectListModel model(projects.registry());
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex row = model.index(0);
    ASSERT_TRUE(row.data(ProjectListModel::ExistsRole).toBool());
    for (const int role : {int(ProjectListModel::NameRole), int(ProjectListModel::DescriptionRole),
                           int(ProjectListModel::EngineVersionRole)}) {
        const QString shown = row.data(role).toString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("xxxxxxxx"))) << role;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << role;
        // Leaves room for 2,000 characters and the one-character ellipsis, out of 300,000.
        EXPECT_LE(shown.size(), 2001) << role;
    }
}

TEST_F(ProjectListModelTest, ThumbnailsAreDroppedAndReportedOnce)
{
    RecentProjects projects({{"A", "A.orvane", "A", 2}, {"B", "B.orvane", "B", 1}});
    ProjectListModel model(projects.registry());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.invalidateThumbnails();
    // One signal covers rows 0 to 1 and names the thumbnail role alone, so views hear nothing
    // about text that did not change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{ProjectListModel::ThumbnailRole});

    RecentProjects none({});
    ProjectListModel empty(none.registry());
    QSignalSpy quiet(&empty, &QAbstractItemModel::dataChanged);
    // With no rows there is no valid first and last index to report, so the model must stay
    // silent.
    empty.invalidateThumbnails();
    EXPECT_EQ(quiet.count(), 0);
}

TEST_F(ProjectListModelTest, SearchTrimsAndMatchesNameOrPathWithoutCase)
{
    RecentProjects projects({{"one", "My Demo.orvane", "My Demo", 3},
                             {"DEMO-assets", "Assets.orvane", "Assets", 2},
                             {"other", "Other.orvane", "Other", 1}});
    ProjectListModel model(projects.registry());
    ProjectFilterModel filter;
    filter.setSourceModel(&model);
    filter.setSort(ProjectFilterModel::Sort::LastOpened);

    // The path is searched too: " demo " finds My Demo by its name and Assets only through its
    // folder DEMO-assets. Going from there to an empty search must bring Other back, since one
    // filter serves all the cases.
    const struct {
        QString search;
        QStringList names;
    } cases[] = {
        {" demo ", {"My Demo", "Assets"}},
        {"", {"My Demo", "Assets", "Other"}},
        {"   ", {"My Demo", "Assets", "Other"}},
        {"OTHER", {"Other"}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        filter.setSearch(c.search);
        EXPECT_EQ(namesInOrder(filter), c.names) << c.search.toStdString();
    }
}

TEST_F(ProjectListModelTest, SortsNewestFirstOrByNameKeepingTiesInListOrder)
{
    RecentProjects projects({{"b", "b.orvane", "Beta", 50},
                             {"a", "a.orvane", "alpha", 50},
                             {"c", "c.orvane", "Gamma", 900},
                             {"d", "d.orvane", "alpha", 10}});
    ProjectListModel model(projects.registry());
    ProjectFilterModel filter;
    filter.setSourceModel(&model);

    filter.setSort(ProjectFilterModel::Sort::LastOpened);
    // Beta and alpha share the time 50 and keep the order of the list. The next check tells the
    // two alphas apart: row 2 holds the one opened at 50, row 3 the one at 10.
    EXPECT_EQ(namesInOrder(filter), (QStringList{"Gamma", "Beta", "alpha", "alpha"}));
    EXPECT_EQ(filter.index(2, 0).data(ProjectListModel::LastOpenedRole).toLongLong(), 50);

    // Locale order puts "alpha" before "Beta", where code units would not.
    filter.setSort(ProjectFilterModel::Sort::Name);
    EXPECT_EQ(namesInOrder(filter), (QStringList{"alpha", "alpha", "Beta", "Gamma"}));
    // Both names are equal, so the list order decides and the alpha from 50 comes before that from
    // 10.
    EXPECT_EQ(filter.index(0, 0).data(ProjectListModel::LastOpenedRole).toLongLong(), 50);
    EXPECT_EQ(filter.index(1, 0).data(ProjectListModel::LastOpenedRole).toLongLong(), 10);
}

} // namespace
} // namespace orvane::app
