// Measures the graph editor panel on generated graphs (250 and 1,000 nodes with 1.5
// links per node, math nodes with two embedded number editors each):
//
// (a) opening the file against a peer that builds the same number of plain
//     QGraphicsRectItems with the same embedded editors in QGraphicsProxyWidgets
//     (goal: at most 1.5 times the peer);
// (b) one move step of a node with 4 links, and one drag step of a comment frame that
//     carries 200 nodes, against moving the same items and updating only their own
//     path items, each side's scene with a view (goal: at most 3 times the peer);
// (c) one undo of a literal edit, which keeps every item the edit did not change,
//     against opening the file (goal: at most 2 times the open);
// (d) the bytes the snapshots of 200 undo steps keep;
// (e) one live poll with every node and output recorded in a fresh run trace, and one
//     poll of a file no game runs: their times;
// (f) opening a graph of the same size whose every node differs in the panel that
//     shows this one (every item replaced), against opening it in a fresh panel
//     (goal: at most 2 times).
//
// Usage: bench_graph_editor [runs per comparison, default 7]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsPathItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneMouseEvent>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/script/GraphTrace.h>

#include "RatioSummary.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kGraphSizes[] = {250, 1'000, 10'000};
constexpr int kColumns = 20;
constexpr double kColumnStep = 400.0;
constexpr double kRowStep = 120.0;
constexpr int kStepsPerRun = 200; // move steps timed together; one step is a few microseconds

QPointF gridPos(int index)
{
    return {(index % kColumns) * kColumnStep, (index / kColumns) * kRowStep};
}

// Node i reads "a" from node i - 1 and, for even i, "b" from node i - 2: every even
// node has 4 links.
struct GeneratedLink {
    int from;
    int to;
    const char* pin;
};

std::vector<GeneratedLink> generatedLinks(int nodes)
{
    std::vector<GeneratedLink> links;
    for (int i = 1; i < nodes; ++i) {
        links.push_back({i - 1, i, "a"});
        if (i % 2 == 0) {
            links.push_back({i - 2, i, "b"});
        }
    }
    return links;
}

// `literal`, when not 0, is given to every node's "b" input, so no node equals one of
// the file without it.
std::string generatedFile(int nodes, double literal = 0.0)
{
    json doc = {{"version", 1}, {"variables", json::array()}, {"nodes", json::array()}, {"links", json::array()}};
    for (int i = 0; i < nodes; ++i) {
        const QPointF p = gridPos(i);
        doc["nodes"].push_back({{"id", i + 1}, {"type", "math.add"}, {"x", p.x()}, {"y", p.y()}});
        if (literal != 0.0) {
            doc["nodes"].back()["inputs"] = {{"b", literal}};
        }
    }
    for (const GeneratedLink& link : generatedLinks(nodes)) {
        doc["links"].push_back(
            {{"from", link.from + 1}, {"fromPin", "result"}, {"to", link.to + 1}, {"toPin", link.pin}});
    }
    // The first 10 columns of the first 20 rows: 200 nodes, framed by one comment.
    doc["comments"] = json::array({{{"x", -40.0},
                                    {"y", -70.0},
                                    {"w", 10 * kColumnStep + 20.0},
                                    {"h", 20 * kRowStep + 60.0},
                                    {"text", "Carried"},
                                    {"color", "#4f8cff"}}});
    return editor::graphdoc::fileText(doc).value();
}

// The peer: plain rectangles with the same editors, and one path item per link, in a
// scene shown by a view as the panel's is. A scene without a view collects every
// changed rectangle for its changed() signal until the event loop runs, which made
// each of the peer's move steps several times slower than the same work in a view.
struct PlainGraph {
    // The panel's fixed scene rectangle, so neither side pays for a growing one.
    std::unique_ptr<QGraphicsScene> scene = std::make_unique<QGraphicsScene>(-5000.0, -5000.0, 10000.0, 10000.0);
    QGraphicsView view{scene.get()};
    std::vector<QGraphicsRectItem*> nodes;
    std::vector<std::vector<QGraphicsProxyWidget*>> editors;
    std::vector<QGraphicsPathItem*> paths;
    std::vector<std::vector<int>> pathsOfNode;
    std::vector<GeneratedLink> links;

    void build(int count)
    {
        links = generatedLinks(count);
        pathsOfNode.assign(static_cast<std::size_t>(count), {});
        for (int i = 0; i < count; ++i) {
            auto* rect = new QGraphicsRectItem(0.0, 0.0, 300.0, 84.0);
            rect->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
            editors.emplace_back();
            for (int row = 0; row < 2; ++row) {
                auto* spin = new QDoubleSpinBox;
                spin->setRange(-1e7, 1e7);
                spin->setDecimals(3);
                spin->setFixedSize(108, 22);
                auto* proxy = new QGraphicsProxyWidget(rect);
                proxy->setWidget(spin);
                proxy->setPos(94.0, 26.0 * row + 28.0);
                editors.back().push_back(proxy);
            }
            scene->addItem(rect);
            rect->setPos(gridPos(i));
            nodes.push_back(rect);
        }
        for (std::size_t l = 0; l < links.size(); ++l) {
            auto* path = new QGraphicsPathItem;
            scene->addItem(path);
            paths.push_back(path);
            pathsOfNode[static_cast<std::size_t>(links[l].from)].push_back(static_cast<int>(l));
            pathsOfNode[static_cast<std::size_t>(links[l].to)].push_back(static_cast<int>(l));
            route(static_cast<int>(l));
            // Like the panel, a linked input hides its editor.
            editors[static_cast<std::size_t>(links[l].to)][links[l].pin[0] == 'a' ? 0 : 1]->hide();
        }
    }

    void route(int l)
    {
        const GeneratedLink& link = links[static_cast<std::size_t>(l)];
        const QPointF from = nodes[static_cast<std::size_t>(link.from)]->pos() + QPointF(300.0, 39.0);
        const QPointF to = nodes[static_cast<std::size_t>(link.to)]->pos() + QPointF(0.0, link.pin[0] == 'a' ? 39 : 65);
        paths[static_cast<std::size_t>(l)]->setPath(editor::linkCurve(from, to));
    }

    void moveNode(int index, QPointF delta)
    {
        nodes[static_cast<std::size_t>(index)]->moveBy(delta.x(), delta.y());
        for (int l : pathsOfNode[static_cast<std::size_t>(index)]) {
            route(l);
        }
    }
};

void sendMouse(QGraphicsScene& scene, QEvent::Type type, QPointF at, QPointF down, QPointF last)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setLastScenePos(last);
    event.setButtonDownScenePos(Qt::LeftButton, down);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&scene, &event);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    const int runs = runsArgument(argc, argv, 7);
    QTemporaryDir folder;
    std::vector<RatioLine> lines;

    for (const int size : kGraphSizes) {
        const QString path = folder.filePath(QStringLiteral("generated%1.ograph").arg(size));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            const std::string text = generatedFile(size);
            file.write(text.data(), static_cast<qint64>(text.size()));
        }
        const std::string label = std::to_string(size) + " nodes";

        // (a) Opening, each side into a fresh panel or scene.
        TurnTimes open = timeInTurns(
            label + ": open", runs,
            [&] {
                auto panel = std::make_unique<editor::GraphEditorPanel>(folder.path(), nullptr);
                const double ms = millisecondsOf([&] { panel->open(path); });
                QApplication::processEvents();
                return ms;
            },
            [&] {
                PlainGraph plain;
                const double ms = millisecondsOf([&] { plain.build(size); });
                QApplication::processEvents();
                return ms;
            });
        lines.push_back(open.line);
        std::printf("%s: open median %.1f ms, peer %.1f ms\n", label.c_str(), medianOf(open.ours), medianOf(open.peer));

        editor::GraphEditorPanel panel(folder.path(), nullptr);
        panel.open(path);
        PlainGraph plain;
        plain.build(size);
        // Between user actions the event loop runs; so it does here, outside the timings.
        QApplication::processEvents();
        const int moved = size / 2 & ~1; // an even node: 4 links

        // (b) Node move steps.
        TurnTimes move = timeInTurns(
            label + ": node move step", runs,
            [&] {
                editor::GraphNodeItem* item = panel.node(moved + 1);
                return millisecondsOf([&] {
                           for (int s = 0; s < kStepsPerRun; ++s) {
                               item->setPos(item->pos() + QPointF(s % 2 == 0 ? 3.0 : -3.0, 1.0));
                           }
                       }) /
                       kStepsPerRun;
            },
            [&] {
                return millisecondsOf([&] {
                           for (int s = 0; s < kStepsPerRun; ++s) {
                               plain.moveNode(moved, QPointF(s % 2 == 0 ? 3.0 : -3.0, 1.0));
                           }
                       }) /
                       kStepsPerRun;
            });
        lines.push_back(move.line);
        std::printf("%s: node move step median %.4f ms, peer %.4f ms\n", label.c_str(), medianOf(move.ours),
                    medianOf(move.peer));

        // (b) Comment drag steps: a press on the frame's title, then mouse moves.
        std::vector<int> carriedNodes; // what the frame holds: 10 columns of 20 rows
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 10 && row * kColumns + column < size; ++column) {
                carriedNodes.push_back(row * kColumns + column);
            }
        }
        TurnTimes drag = timeInTurns(
            label + ": comment drag step (" + std::to_string(carriedNodes.size()) + " carried)", runs,
            [&] {
                QGraphicsScene& scene = *panel.scene();
                const QPointF down = panel.comments()[0]->pos() + QPointF(100.0, 10.0);
                sendMouse(scene, QEvent::GraphicsSceneMousePress, down, down, down);
                QPointF last = down;
                const double ms = millisecondsOf([&] {
                    for (int s = 1; s <= kStepsPerRun; ++s) {
                        const QPointF at = down + QPointF(s % 2 == 0 ? 0.0 : 3.0, s * 0.5);
                        sendMouse(scene, QEvent::GraphicsSceneMouseMove, at, down, last);
                        last = at;
                    }
                });
                sendMouse(scene, QEvent::GraphicsSceneMouseRelease, last, down, last);
                return ms / kStepsPerRun;
            },
            [&] {
                return millisecondsOf([&] {
                           for (int s = 1; s <= kStepsPerRun; ++s) {
                               const QPointF delta(s % 2 == 0 ? -3.0 : 3.0, 0.5);
                               plain.nodes[0]->moveBy(0.0, 0.0); // the frame itself
                               for (int n : carriedNodes) {
                                   plain.moveNode(n, delta);
                               }
                           }
                       }) /
                       kStepsPerRun;
            });
        lines.push_back(drag.line);
        std::printf("%s: comment drag step median %.4f ms, peer %.4f ms\n", label.c_str(), medianOf(drag.ours),
                    medianOf(drag.peer));

        // (c) One undo: a whole rebuild of the graph.
        panel.commitUndo();
        std::vector<double> undoTimes;
        for (int run = 0; run < runs; ++run) {
            panel.setLiteral(1, "a", static_cast<double>(run + 1));
            panel.commitUndo();
            QApplication::processEvents();
            undoTimes.push_back(millisecondsOf([&] { panel.undo(); }));
            QApplication::processEvents();
            panel.redo();
            QApplication::processEvents();
        }
        std::printf("%s: one undo of a literal edit: min %.1f ms, median %.1f ms (%.2f times the open)\n",
                    label.c_str(), minOf(undoTimes), medianOf(undoTimes), medianOf(undoTimes) / medianOf(open.ours));

        // (d) The memory of 200 undo steps.
        for (int step = 0; step < 200; ++step) {
            panel.setLiteral(1 + step % size, "b", static_cast<double>(step + 1000));
            panel.commitUndo();
        }
        std::printf("%s: %zu undo steps keep %.2f MB (%.1f KB a step)\n", label.c_str(), panel.undoDepth(),
                    static_cast<double>(panel.historyBytes()) / 1e6,
                    static_cast<double>(panel.historyBytes()) / 1e3 / static_cast<double>(panel.undoDepth()));

        // (e) Live polls: every node ran in the last step and has an output value.
        const std::string traceKey = visual::trace::keyOf(path.toStdString());
        std::vector<double> livePolls;
        std::vector<double> idlePolls;
        for (int run = 0; run < runs; ++run) {
            {
                const auto trace = visual::trace::obtain(traceKey);
                const std::lock_guard lock(trace->mutex);
                trace->step = static_cast<std::uint64_t>(run) + 1;
                trace->entityName = "Bench";
                trace->updatedAt =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
                for (int id = 1; id <= size; ++id) {
                    trace->nodeSteps[id] = trace->step;
                    trace->values[{id, 0}] = std::to_string(id * 0.5 + run);
                }
            }
            livePolls.push_back(millisecondsOf([&] { panel.refreshLive(); }));
            QApplication::processEvents();
            visual::trace::clear();
            panel.refreshLive(); // leaves the live state, outside the timing
            idlePolls.push_back(millisecondsOf([&] { panel.refreshLive(); }));
        }
        std::printf("%s: one live poll, every node recorded: min %.2f ms, median %.2f ms\n", label.c_str(),
                    minOf(livePolls), medianOf(livePolls));
        std::printf("%s: one poll without a trace: min %.4f ms, median %.4f ms\n", label.c_str(), minOf(idlePolls),
                    medianOf(idlePolls));

        // (f) Opening a graph whose every node differs: in this panel, every item is
        // replaced; the peer opens it in a fresh panel.
        const QString other = folder.filePath(QStringLiteral("other%1.ograph").arg(size));
        {
            QFile file(other);
            file.open(QIODevice::WriteOnly);
            const std::string text = generatedFile(size, 1.0);
            file.write(text.data(), static_cast<qint64>(text.size()));
        }
        bool toOther = true;
        TurnTimes replace = timeInTurns(
            label + ": open another graph in place / in a fresh panel", runs,
            [&] {
                const double ms = millisecondsOf([&] { panel.open(toOther ? other : path); });
                toOther = !toOther;
                QApplication::processEvents();
                return ms;
            },
            [&] {
                auto fresh = std::make_unique<editor::GraphEditorPanel>(folder.path(), nullptr);
                const double ms = millisecondsOf([&] { fresh->open(other); });
                QApplication::processEvents();
                return ms;
            });
        lines.push_back(replace.line);
        std::printf("%s: open another graph in place median %.1f ms, in a fresh panel %.1f ms\n", label.c_str(),
                    medianOf(replace.ours), medianOf(replace.peer));
        std::fflush(stdout);
    }
    printRatioSummary(stdout, "Graph editor, our time / peer's time (goals: open 1.5, moves 3, open in place 2)",
                      lines);
    return 0;
}
