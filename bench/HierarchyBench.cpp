// Measures the hierarchy panel and quick open on the level scene, offscreen:
//   - the panel's rebuild (after a structure change) against filling a bare
//     QTreeWidget with the same names, icons and identifiers from a prepared list;
//   - one search keystroke in the panel against hiding the same tree's items by a
//     case-insensitive contains test in a plain walk;
//   - quick open's list for one keystroke over as many file labels against a
//     case-insensitive contains filter of the same labels into the same 200 rows.
// Goals: the rebuild at most 2 times its peer; a quick-open keystroke within 16 ms.
//
// Usage: bench_hierarchy [runs per comparison, default 5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/scene/Scene.h>

#include "LevelScene.h"
#include "RatioSummary.h"
#include "WidgetBench.h"
#include "scene/SceneHierarchyPanel.h"

namespace orvane::bench {
namespace {

constexpr std::int64_t kSizes[] = {1'000, 10'000};
constexpr int kShownRows = 200;

// What the peer tree is filled from: the scene walked once, ahead of the timing.
struct Row {
    QString name;
    QIcon icon;
    qulonglong id = 0;
    int parent = -1; // index of the parent row
};

std::vector<Row> prepareRows(const Scene& scene)
{
    std::vector<Row> rows;
    const std::function<void(Entity, int)> walk = [&](Entity entity, int parent) {
        rows.push_back({QString::fromStdString(scene.nameOf(entity)), editor::entityIcon(scene, entity),
                        scene.uuidOf(entity).value(), parent});
        const int self = static_cast<int>(rows.size()) - 1;
        for (const Entity child : scene.childrenOf(entity)) {
            walk(child, self);
        }
    };
    for (const Entity root : scene.roots()) {
        walk(root, -1);
    }
    return rows;
}

void fillBareTree(QTreeWidget& tree, const std::vector<Row>& rows)
{
    tree.clear();
    std::vector<QTreeWidgetItem*> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        auto* item = row.parent < 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(items[std::size_t(row.parent)]);
        item->setText(0, row.name);
        item->setIcon(0, row.icon);
        item->setData(0, Qt::UserRole + 1, row.id);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        item->setExpanded(true);
        items[i] = item;
    }
}

void hideByContains(QTreeWidget& tree, const QString& query)
{
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        (*it)->setHidden(!(*it)->text(0).contains(query, Qt::CaseInsensitive));
    }
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 5);

    std::vector<RatioLine> lines;
    for (const std::int64_t size : kSizes) {
        const auto scene = levelScene(size);
        editor::EditorContext context;
        context.setScene(scene.get(), false);
        editor::SceneHierarchyPanel panel(context, nullptr);
        auto* search = panel.findChild<QLineEdit*>();
        const std::vector<Row> rows = prepareRows(*scene);
        QTreeWidget bare;

        const std::string entities = std::to_string(size) + " entities";
        TurnTimes rebuild = timeInTurns(
            entities + ": hierarchy rebuild / bare tree fill", runs,
            [&] { return millisecondsOf([&] { context.notifyStructureChanged(); }); },
            [&] { return millisecondsOf([&] { fillBareTree(bare, rows); }); });
        int keystroke = 0;
        TurnTimes filter = timeInTurns(
            entities + ": search keystroke / bare contains walk", runs,
            [&] {
                const QString query = QStringLiteral("Prop %1").arg(++keystroke % 10);
                return millisecondsOf([&] { search->setText(query); });
            },
            [&] {
                return millisecondsOf([&] { hideByContains(bare, QStringLiteral("Prop %1").arg(keystroke % 10)); });
            });
        search->clear();

        // Quick open over as many file labels as the scene has entities.
        std::vector<editor::QuickOpenDialog::Item> items;
        QList<QString> labels;
        for (std::int64_t i = 0; i < size; ++i) {
            const QString label = QStringLiteral("Content/Props/Group%1/prop_%2.prefab").arg(i / 100).arg(i);
            items.push_back({label, {}, {}, {}});
            labels.append(label);
        }
        editor::QuickOpenDialog dialog(std::move(items), nullptr);
        QListWidget bareList;
        const auto containsFilter = [&](const QString& query) {
            bareList.clear();
            int shown = 0;
            for (const QString& label : labels) {
                if (shown < kShownRows && label.contains(query, Qt::CaseInsensitive)) {
                    bareList.addItem(new QListWidgetItem(QIcon(), label));
                    ++shown;
                }
            }
        };
        int typed = 0;
        TurnTimes quickOpen = timeInTurns(
            entities + ": quick open keystroke / contains filter", runs,
            [&] {
                const QString query = QStringLiteral("prop_%1").arg(++typed % 10);
                return millisecondsOf([&] { dialog.setQuery(query); });
            },
            [&] { return millisecondsOf([&] { containsFilter(QStringLiteral("prop_%1").arg(typed % 10)); }); });

        std::printf("%s: rebuild %.1f ms (bare fill %.1f ms), search keystroke %.1f ms (bare walk %.1f ms), "
                    "quick open keystroke %.1f ms (contains filter %.1f ms) (medians)\n",
                    entities.c_str(), medianOf(rebuild.ours), medianOf(rebuild.peer), medianOf(filter.ours),
                    medianOf(filter.peer), medianOf(quickOpen.ours), medianOf(quickOpen.peer));
        lines.push_back(std::move(rebuild.line));
        lines.push_back(std::move(filter.line));
        lines.push_back(std::move(quickOpen.line));
    }
    printRatioSummary(stdout, "hierarchy and quick open time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}
