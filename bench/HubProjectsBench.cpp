// Measures the hub's project list, offscreen, at 100 and 1,000 recent projects:
//   - ProjectListModel::reload against Project::load of the same descriptors in a
//     loop (the floor: reading them is most of the work);
//   - one search keystroke through ProjectFilterModel against a plain loop of
//     case-insensitive contains over the same names and paths;
//   - painting the cards visible in a 1280 x 800 window into an image against a plain
//     card delegate painting the same content in the same rectangles straight with
//     QPainter, as a card delegate is commonly written: a rounded card with a border,
//     the thumbnail scaled into its top, the engine badge, the name, when it was last
//     opened and the folder, the texts elided (no pictures or frames kept between
//     paints, which is what ours adds);
// and the details panel's contents walk of 20,000 files against a plain recursive
// directory walk summing the sizes.
//
// Usage: bench_hub_projects [runs per comparison, default 5]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/hub/ProjectCardDelegate.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr int kProjectCounts[] = {100, 1000};
// The label of the walk comparison in main spells this number out as text, so change both
// together.
constexpr int kWalkFiles = 20'000;
// The cards a 1280 x 800 window shows beside the details column: 3 across, 3 down.
constexpr int kVisibleCards = 9;

// Creates the parent folders first, so callers can name a file several levels down in a tree that
// does not exist yet. Binary mode keeps the byte count equal to text.size() on every platform,
// which the walk files rely on.
void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anything reads it.
    std::ofstream(file, std::ios::binary) << text;
}

// Descriptors are kept in creation order, and recent.json sits directly under root, where main
// opens it.
struct ProjectSet {
    std::filesystem::path root;
    std::vector<std::filesystem::path> descriptors;
};

// Writes one folder with a descriptor per project, plus a recent.json that lists them all. The
// JSON is put together as text, so names must not contain characters that need escaping.
ProjectSet makeProjects(const std::filesystem::path& root, int count)
{
    ProjectSet set{root, {}};
    std::string list = R"({"projects": [)";
    for (int i = 0; i < count; ++i) {
        const std::string name = "Project " + std::to_string(i);
        // For i = 12 this gives project-12/Project 12.orvane: the folder has a hyphen and the file
        // a space, so the search text "project 12" matches the file name but not the folder.
        const std::filesystem::path descriptor = root / ("project-" + std::to_string(i)) / (name + ".orvane");
        writeText(descriptor, R"({"format": "orvane.project", "version": 1, "name": ")" + name +
                                  R"(", "description": "A demo", "engineVersion": "0.0.9", "created": 1700000000})");
        // The comma goes in front of every entry but the first. Each project is opened one second
        // after the one before it, so sorting by that time has no ties.
        list += (i == 0 ? "" : ",") + std::string(R"({"path": ")") + descriptor.string() + R"(", "name": ")" + name +
                R"(", "lastOpened": )" + std::to_string(1700000000 + i) + "}";
        set.descriptors.push_back(descriptor);
    }
    writeText(root / "recent.json", list + "]}");
    return set;
}

// The peer card: the same content as ProjectCardDelegate's, painted anew each time.
class PlainCardDelegate : public QStyledItemDelegate {
public:
    // All cards of a painting share one painter, so the pen, brush, font and hints set here are
    // put back by restore() before the next card.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF card = QRectF(option.rect).adjusted(9, 9, -9, -9);
        painter->setPen(QPen(QColor(42, 46, 55), 1));
        painter->setBrush(QColor(27, 30, 37));
        painter->drawRoundedRect(card, 12, 12);
        // The picture takes the full card width at 16:9, so a card 320 wide gets a thumbnail 180
        // high.
        const QRectF thumbnail(card.left(), card.top(), card.width(), card.width() * 9 / 16);
        // An empty source rectangle means the whole pixmap, which is scaled to the target on every
        // paint. A null pixmap draws nothing.
        painter->drawPixmap(thumbnail, index.data(app::ProjectListModel::ThumbnailRole).value<QPixmap>(), QRectF());

        const QString version = index.data(app::ProjectListModel::EngineVersionRole).toString();
        // A badge appears only for a known version that differs from this build's. The generated
        // descriptors all say 0.0.9, so either every card has one or none does.
        if (!version.isEmpty() && version != QStringLiteral(ORVANE_ENGINE_VERSION)) {
            const QString badge = QStringLiteral("Engine %1").arg(version);
            const QFontMetricsF metrics(option.font);
            // The added 16 and 6 leave 8 pixels at each side of the centred text and 3 above and
            // below it. The corner radius of half the height then makes the ends round.
            const QRectF area(thumbnail.left() + 10, thumbnail.top() + 10, metrics.horizontalAdvance(badge) + 16,
                              metrics.height() + 6);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(232, 184, 74, 225));
            painter->drawRoundedRect(area, area.height() / 2, area.height() / 2);
            painter->setPen(QColor(30, 24, 10));
            painter->drawText(area, Qt::AlignCenter, badge);
        }

        // Only the left, top and width are used below: each line of text gets its own height from
        // its font's metrics.
        const QRectF text(card.left() + 14, thumbnail.bottom() + 10, card.width() - 28,
                          card.bottom() - thumbnail.bottom() - 14);
        QFont nameFont = option.font;
        nameFont.setWeight(QFont::DemiBold);
        // The semi-bold face has its own widths, so the name must be elided with these metrics and
        // not with those of the plain font.
        const QFontMetricsF nameMetrics(nameFont);
        painter->setFont(nameFont);
        painter->setPen(QColor(240, 242, 245));
        painter->drawText(QRectF(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft,
                          nameMetrics.elidedText(index.data(app::ProjectListModel::NameRole).toString(), Qt::ElideRight,
                                                 text.width()));
        const QFontMetricsF metrics(option.font);
        painter->setFont(option.font);
        painter->setPen(QColor(138, 144, 156));
        // The lines are stacked from measured heights: the time starts 4 pixels under the name,
        // the folder 3 pixels under the time.
        const qreal timeTop = text.top() + nameMetrics.height() + 4;
        painter->drawText(QRectF(text.left(), timeTop, text.width(), metrics.height()), Qt::AlignLeft,
                          app::relativeTimeString(index.data(app::ProjectListModel::LastOpenedRole).toLongLong()));
        // Eliding in the middle keeps both the start of the path and the last folder readable.
        painter->drawText(QRectF(text.left(), timeTop + metrics.height() + 3, text.width(), metrics.height()),
                          Qt::AlignLeft,
                          metrics.elidedText(index.data(app::ProjectListModel::FolderRole).toString(), Qt::ElideMiddle,
                                             text.width()));
        painter->restore();
    }
};

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    // Must come before the QApplication, because Qt picks its platform plugin while that object is
    // constructed.
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "orvane-bench-hub-projects";
    // Clears what an interrupted run, or one that returned early, left behind. Old files under the
    // walk folder would otherwise be counted too.
    std::filesystem::remove_all(base);

    std::vector<RatioLine> lines;
    for (const int count : kProjectCounts) {
        const ProjectSet set = makeProjects(base / std::to_string(count), count);
        ProjectRegistry registry(set.root / "recent.json");
        // Without this check a list that failed to load, or loaded in part, would be timed as if
        // it were a very fast one.
        if (!registry.load() || registry.entries().size() != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "the registry did not load %d projects\n", count);
            return 1;
        }
        const std::string size = std::to_string(count) + " projects: ";

        app::ProjectListModel model(registry);
        TurnTimes reload = timeInTurns(
            size + "reload / Project::load loop", runs, [&] { return millisecondsOf([&] { model.reload(); }); },
            [&] {
                // Reads the same descriptors from disk but builds no rows, so the ratio shows what
                // the model adds on top of the reading.
                return millisecondsOf([&] {
                    for (const auto& descriptor : set.descriptors) {
                        (void)Project::load(descriptor);
                    }
                });
            });
        std::printf("%d projects: reload %.2f ms, Project::load loop %.2f ms (medians)\n", count, medianOf(reload.ours),
                    medianOf(reload.peer));
        lines.push_back(std::move(reload.line));

        app::ProjectFilterModel filter;
        filter.setSourceModel(&model);
        filter.setSort(app::ProjectFilterModel::Sort::LastOpened);
        QStringList names;
        QStringList paths;
        // Names and paths are copied out beforehand, so the peer loop pays for comparing strings
        // and not for fetching them from the model.
        for (int row = 0; row < model.rowCount(); ++row) {
            names << model.index(row).data(app::ProjectListModel::NameRole).toString();
            paths << model.index(row).data(app::ProjectListModel::DescriptorPathRole).toString();
        }
        // The keystroke that turns "project 1" into "project 12".
        int turn = 0;
        TurnTimes search = timeInTurns(
            size + "search keystroke / contains loop", runs,
            [&] {
                // Going back to the shorter text is left outside the timing, so every run measures
                // the same narrowing. By name, 100 projects go from 11 matches (1 and 10 to 19) to
                // 1, and 1,000 projects from 111 to 11 (12 and 120 to 129).
                filter.setSearch(QStringLiteral("project 1"));
                return millisecondsOf([&] { filter.setSearch(QStringLiteral("project 12")); });
            },
            [&] {
                return millisecondsOf([&] {
                    int matches = 0;
                    const QString text = QStringLiteral("project 12");
                    for (qsizetype i = 0; i < names.size(); ++i) {
                        // The path is searched only when the name does not match, and a project
                        // that matches in both still counts once.
                        matches += names[i].contains(text, Qt::CaseInsensitive) ||
                                   paths[i].contains(text, Qt::CaseInsensitive);
                    }
                    turn += matches;
                });
            });
        lines.push_back(std::move(search.line));
        // Brings all rows back before painting. With the search left at "project 12", 100 projects
        // would leave a single row, and the other eight indexes would be invalid.
        filter.setSearch(QString());

        const QSize card = app::ProjectCardDelegate::kCardSize;
        // Exactly three by three cards, in the premultiplied format that QPainter's raster engine
        // handles well.
        QImage image(card.width() * 3, card.height() * 3, QImage::Format_ARGB32_Premultiplied);
        // Both delegates go through the same base class call, rectangles, font and indexes.
        // Filling the image and setting up the painter are timed for both alike.
        const auto paintWith = [&](const QStyledItemDelegate& delegate) {
            return millisecondsOf([&] {
                image.fill(Qt::black);
                QPainter painter(&image);
                for (int i = 0; i < kVisibleCards; ++i) {
                    QStyleOptionViewItem option;
                    // Cards are placed row by row: i = 5 lands in column 2 of row 1, counting from
                    // 0.
                    option.rect = QRect(QPoint((i % 3) * card.width(), (i / 3) * card.height()), card);
                    option.font = QApplication::font();
                    // Enabled and nothing else, so no card is painted as hovered or selected.
                    option.state = QStyle::State_Enabled;
                    delegate.paint(&painter, option, filter.index(i, 0));
                }
            });
        };
        // Thumbnails are read on the first painting and kept; both sides draw from the cache.
        const app::ProjectCardDelegate cards;
        const PlainCardDelegate plain;
        paintWith(cards);
        paintWith(plain);
        TurnTimes painting = timeInTurns(
            size + "paint 9 cards / plain card delegate", runs, [&] { return paintWith(cards); },
            [&] { return paintWith(plain); });
        std::printf("%d projects: 9 cards %.2f ms, plain card delegate %.2f ms (medians)\n", count,
                    medianOf(painting.ours), medianOf(painting.peer));
        lines.push_back(std::move(painting.line));
    }

    const std::filesystem::path walkRoot = base / "walk";
    // Spreads the files over 100 folders of 200 each, with sizes cycling from 0 to 199 bytes,
    // 1,990,000 bytes in total. Every 50th is a scene: i = 150 becomes folder-50/150.oscene with
    // 150 bytes.
    for (int i = 0; i < kWalkFiles; ++i) {
        writeText(walkRoot / ("folder-" + std::to_string(i % 100)) /
                      (std::to_string(i) + (i % 50 == 0 ? ".oscene" : ".bin")),
                  std::string(static_cast<std::size_t>(i % 200), 'x'));
    }
    const QString walkFolder = app::toQString(walkRoot);
    TurnTimes walk = timeInTurns(
        "contents walk of 20000 files / recursive_directory_iterator", runs,
        [&] { return millisecondsOf([&] { (void)app::projectContentsText(walkFolder); }); },
        [&] {
            return millisecondsOf([&] {
                std::uintmax_t bytes = 0;
                for (const auto& entry : std::filesystem::recursive_directory_iterator(walkRoot)) {
                    // The iterator also yields the folders themselves, whose file_size() is not a
                    // portable value, so they are left out.
                    if (entry.is_regular_file()) {
                        bytes += entry.file_size();
                    }
                }
                // Reading the sum here keeps the compiler from dropping the walk. In the usual
                // case an empty string is printed.
                std::printf("%s", bytes == 0 ? "empty walk\n" : "");
            });
        });
    lines.push_back(std::move(walk.line));

    std::filesystem::remove_all(base);
    printRatioSummary(stdout, "bench_hub_projects: ours / peer (min, median)", lines);
    return 0;
}
