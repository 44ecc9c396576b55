// Opening and saving visual scripts in the graph panel: exact bytes, the warnings for
// files it cannot read or entries it cannot keep, failed saves, changes made
// elsewhere, links and special files, and a graph built only through the panel
// running in the game runtime.

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>

#include "graph/GraphNodeItem.h"
#include "GraphPanelFixture.h"
#include "scripting/graph/RecordingEngine.h"

namespace orvane::editor {
namespace {

using graphtest::GraphPanelTest;
using nlohmann::json;

// Every file the panel writes must load in the runtime without a warning.
void expectRuntimeLoadsCleanly(const QString& path)
{
    std::vector<std::string> warnings;
    const auto graph = visual::Graph::load(path.toStdString(), &warnings);
    // A failed assertion here leaves only this helper; the calling test goes on with its next
    // line.
    ASSERT_TRUE(graph.has_value());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

using GraphPanelFile = GraphPanelTest;

TEST_F(GraphPanelFile, AnEmptyObjectSavesToExactBytesTwiceAlike)
{
    openText("{}");
    EXPECT_EQ(panel.title(), QStringLiteral("graph.ograph"));
    EXPECT_FALSE(panel.isDirty());
    const orvane::test::NoDialog quiet;
    ASSERT_TRUE(panel.save());
    // Missing lists are written out as empty ones, keys are in alphabetical order, and the text
    // ends with a newline. There is no "comments" key for a graph without comments.
    const std::string expected = "{\n  \"links\": [],\n  \"nodes\": [],\n  \"variables\": [],\n  \"version\": 1\n}\n";
    EXPECT_EQ(readFile(panel.file()), expected);
    ASSERT_TRUE(panel.save());
    EXPECT_EQ(readFile(panel.file()), expected);
    expectRuntimeLoadsCleanly(panel.file());
}

TEST_F(GraphPanelFile, RoundsPositionsInTheFileButNotOnTheCanvas)
{
    openText(R"({"nodes": [{"id": 3, "type": "flow.delay", "x": 10.5, "y": -2.5}, {"id": 9, "type": "math.add"}],
                "comments": [{"text": "Loop", "x": 4, "y": 5, "w": 320.4, "h": 90}],
                "variables": [{"name": "hp", "type": "number", "value": 3}]})");
    ASSERT_TRUE(panel.save());
    const std::string first = readFile(panel.file());
    const json saved = json::parse(first);
    // Halves are rounded away from zero: 10.5 becomes 11 and -2.5 becomes -3, while 320.4 becomes
    // 320.
    EXPECT_EQ(saved["nodes"][0]["x"], 11.0);
    EXPECT_EQ(saved["nodes"][0]["y"], -3.0);
    EXPECT_EQ(saved["comments"][0]["w"], 320.0);
    EXPECT_EQ(panel.node(3)->pos(), QPointF(10.5, -2.5));
    // New ids continue above the highest loaded one.
    EXPECT_EQ(panel.addNode("math.add", {}), 10);
    ASSERT_TRUE(panel.removeNode(10));
    ASSERT_TRUE(panel.save());
    // Adding a node and removing it again must leave no trace in the file, not even in the order
    // of its entries.
    EXPECT_EQ(readFile(panel.file()), first);
    expectRuntimeLoadsCleanly(panel.file());
}

TEST_F(GraphPanelFile, WarnsOnceAboutEntriesItDropsAndLeavesTheFileAlone)
{
    // The second node with id 4 is a repeat and id 0 is invalid, which makes two bad ids. Node 7
    // has an unknown type, and the link goes because its target, node 7, was dropped.
    const QByteArray text = R"({"nodes": [{"id": 4, "type": "math.add"}, {"id": 4, "type": "math.sub"},
        {"id": 0, "type": "math.add"}, {"id": 7, "type": "newer.node"}],
        "links": [{"from": 4, "fromPin": "result", "to": 7, "toPin": "a"}]})";
    const QString warning = warningOf([&] { openText(text); });
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Visual Script: graph.ograph holds entries")));
    EXPECT_TRUE(warning.contains(QStringLiteral("1 node(s) of unknown types"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("2 node(s) with invalid or repeated ids")));
    EXPECT_TRUE(warning.contains(QStringLiteral("1 link(s)")));
    EXPECT_EQ(panel.nodeCount(), 1u);
    // Of two nodes with the same id the first in the file is kept.
    EXPECT_EQ(panel.node(4)->def().id, "math.add");
    EXPECT_FALSE(panel.isDirty());
    // Opening only reads. The dropped entries are still in the file until the user saves.
    EXPECT_EQ(readFile(panel.file()), text.toStdString());
}

TEST_F(GraphPanelFile, OpensFilesWithMembersOfTheWrongType)
{
    struct Case {
        const char* text;
        bool warns; // about entries it drops
    };
    // The first file has wrong types in place of whole lists, the second broken nodes and links,
    // the third broken comments and variables. Only the second must warn.
    const Case files[] = {
        {R"({"nodes": {}, "links": 3, "variables": "x", "comments": null})", false},
        {R"({"nodes": [{"id": "4", "type": "math.add"}, {"id": 2, "type": "math.add", "x": "left", "inputs": [1]},
            {"id": 3, "type": "debug.line", "x": 1e308, "y": -1e308, "inputs": {"from": "text", "color": {"a": 1}}},
            {"id": 5, "type": "input.key", "inputs": {"key": 7}}, {"id": 6, "type": "var.get", "inputs": {"name": []}}],
            "links": [{"from": 2, "fromPin": 4, "to": 3}, "link"]})",
         true},
        {R"({"comments": [{"x": "a", "w": 1e308, "h": -5, "text": 5, "color": 7}, 3],
            "variables": [{"name": "a", "type": 3, "value": {"deep": [1]}}, {"name": ["b"]}]})",
         false},
    };
    for (const Case& file : files) {
        SCOPED_TRACE(file.text);
        if (file.warns) {
            EXPECT_TRUE(warningOf([&] { openText(file.text); }).contains(QStringLiteral("cannot keep")));
        } else {
            const orvane::test::NoDialog quiet;
            openText(file.text);
        }
        // Fitting the view and painting it exercise the extreme positions and sizes, such as
        // 1e308, which opening the file alone might not.
        panel.fitGraph();
        panel.grab();
        ASSERT_TRUE(panel.save());
        expectRuntimeLoadsCleanly(panel.file());
    }
}

TEST_F(GraphPanelFile, IdsContinueSafelyAfterTheLargestId)
{
    openText(R"({"nodes": [{"id": 2147483647, "type": "math.add"}, {"id": 1, "type": "math.add"}]})");
    const int id = panel.addNode("math.sub", {});
    // One above the largest id would overflow an int, so the panel looks for a free one instead: 1
    // is taken, which leaves 2.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(panel.nodeCount(), 3u);
    EXPECT_EQ(panel.node(INT_MAX)->def().id, "math.add");
}

TEST_F(GraphPanelFile, AFileThatIsNotAnObjectChangesNothing)
{
    openText(R"({"nodes": [{"id": 1, "type": "math.add"}]})", QStringLiteral("first.ograph"));
    // Gives the open graph an unsaved node and an undo step, so the checks at the end can tell
    // whether a failed open disturbed either.
    panel.addNode("math.add", {});
    panel.commitUndo();
    const QString first = panel.file();
    // In turn: no text, JSON that breaks off, and two valid JSON values that are not objects.
    for (const char* bad : {"", "{\"nodes\": [", "[]", "42"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(warningOf([&] { EXPECT_FALSE(panel.open(writeFile(QStringLiteral("bad.ograph"), bad))); }),
                  QStringLiteral("Visual Script: bad.ograph is not a valid visual script."));
    }
    // Only the start is compared, because the reason after the colon can differ between systems.
    EXPECT_TRUE(warningOf([&] {
                    EXPECT_FALSE(panel.open(path(QStringLiteral("missing.ograph"))));
                }).startsWith(QStringLiteral("Visual Script: Could not open missing.ograph: ")));
    EXPECT_EQ(panel.file(), first);
    EXPECT_EQ(panel.nodeCount(), 2u);
    EXPECT_TRUE(panel.canUndo());
    // It is not enough that the history still exists; its step must also still apply to the graph
    // on show.
    panel.undo();
    EXPECT_EQ(panel.nodeCount(), 1u);
}

// Writes beyond a file-size limit fail, which stands for a full or read-only disk
// even for a test run as root.
class FileSizeLimit {
public:
    // The limit applies to the whole process, so keep the object's lifetime as short as possible:
    // any other file written meanwhile is limited too.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the panel can report, so this has to come before the limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit changes. Lowering the hard one could not be undone without special
        // rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Lifts the limit before giving the signal its old handler back, so there is no moment
        // with a low limit and a signal that kills.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the old limit a second time, possibly while another object still needs
    // the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(GraphPanelFile, AFailedSaveWarnsStaysDirtyAndKeepsTheOldFile)
{
    openText("{}");
    const std::string before = readFile(panel.file());
    // Twenty nodes make a file far larger than the 64 bytes allowed below.
    for (int i = 0; i < 20; ++i) {
        panel.addNode("math.add", QPointF(i * 10.0, 0.0));
    }
    const QString warning = warningOf([&] {
        // Lives only inside the lambda, so the reads and the last save further down run without a
        // limit.
        FileSizeLimit limit(64);
        EXPECT_FALSE(panel.save());
    });
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Visual Script: Could not write %1: ").arg(panel.file())));
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(readFile(panel.file()), before);
    // Undoing back to what was last saved counts as clean: the failed save changed nothing.
    panel.undo();
    // A single undo takes back all twenty nodes, since nothing committed a step between adding
    // them.
    EXPECT_FALSE(panel.isDirty());
    EXPECT_TRUE(panel.save());
}

// A literal nested deeper than a file may hold (read and pasted text never is; only
// code can build one) fails the save with the reason, and the file keeps its last
// good contents.
TEST_F(GraphPanelFile, ADocumentThatCannotBeWrittenWholeFailsItsSave)
{
    openText(R"({"nodes": [{"id": 1, "type": "math.add"}]})");
    ASSERT_TRUE(panel.save());
    const std::string good = readFile(panel.file());
    // Wraps the number in 300 arrays, one inside the other. json::array makes each round a
    // one-element array, and the move avoids copying the growing value.
    json deep = 1.0;
    for (int level = 0; level < 300; ++level) {
        deep = json::array({std::move(deep)});
    }
    panel.setLiteral(1, "a", deep);
    const QString warning = warningOf([&] { EXPECT_FALSE(panel.save()); });
    EXPECT_TRUE(warning.contains(QStringLiteral("nested deeper"))) << warning.toStdString();
    EXPECT_TRUE(panel.isDirty());
    // The nesting has to be noticed before the old contents are touched.
    EXPECT_EQ(readFile(panel.file()), good);
}

// A FIFO would block the read for good and a link to /dev/zero would fill memory: both
// are refused at once with a warning.
TEST_F(GraphPanelFile, SpecialFilesAreRefusedAtOnce)
{
    const std::filesystem::path fifo = app::toPath(path(QStringLiteral("pipe.ograph")));
    ASSERT_TRUE(test::makeFifo(fifo));
    std::filesystem::create_symlink("/dev/zero", app::toPath(path(QStringLiteral("zero.ograph"))));
    for (const QString& name : {QStringLiteral("pipe.ograph"), QStringLiteral("zero.ograph")}) {
        SCOPED_TRACE(name.toStdString());
        // Frees a reader stuck on the pipe after one second, so that a mistake fails this test
        // instead of hanging the whole run.
        const test::FifoWatchdog watchdog(fifo, std::chrono::seconds(1));
        const QString warning = warningOf([&] { EXPECT_FALSE(panel.open(path(name))); });
        // Shows that open() came back by itself and was not released by the watchdog.
        EXPECT_FALSE(watchdog.freed());
        EXPECT_TRUE(warning.startsWith(QStringLiteral("Visual Script: Could not open %1: ").arg(name)));
    }
    // No graph was opened before, so the refused files must not have become the panel's file
    // either.
    EXPECT_TRUE(panel.file().isEmpty());
}

// Someone else changed the file since it was read: saving asks, and each answer does
// what it says.
TEST_F(GraphPanelFile, SavingOverAChangeMadeElsewhereAsksFirst)
{
    struct Case {
        const char* answer;
        bool saved;
        std::size_t nodesInFile;
        std::size_t nodesShown;
    };
    // Cancel keeps the other program's empty file and the panel's two nodes, still unsaved. Reload
    // gives up those nodes and shows the empty file, which counts as a successful save. Overwrite
    // puts the two nodes into the file.
    for (const Case& c : {Case{"Cancel", false, 0, 2}, Case{"Reload", true, 0, 0}, Case{"Overwrite", true, 2, 2}}) {
        SCOPED_TRACE(c.answer);
        // Opens the graph afresh for each case, so what the previous answer left behind does not
        // carry over.
        openText(R"({"nodes": [{"id": 1, "type": "math.add"}]})");
        panel.addNode("math.add", {});
        // Changes the file behind the panel's back, after it was read and while the panel holds an
        // unsaved node.
        writeFile(QStringLiteral("graph.ograph"), "{\"nodes\": []}");
        auto answer = orvane::test::answerMessageBox(QString::fromLatin1(c.answer));
        EXPECT_EQ(panel.save(), c.saved);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(json::parse(readFile(panel.file())).value("nodes", json::array()).size(), c.nodesInFile);
        EXPECT_EQ(panel.nodeCount(), c.nodesShown);
        EXPECT_EQ(panel.isDirty(), !c.saved);
    }
}

// A graph reached through a link inside the project is saved where the link leads;
// one whose link leads out of the project is not even read.
TEST_F(GraphPanelFile, FilesStayInsideTheProject)
{
    writeFile(QStringLiteral("real.ograph"), "{}");
    std::filesystem::create_symlink(app::toPath(path(QStringLiteral("real.ograph"))),
                                    app::toPath(path(QStringLiteral("alias.ograph"))));
    ASSERT_TRUE(panel.open(path(QStringLiteral("alias.ograph"))));
    panel.addNode("math.add", {});
    ASSERT_TRUE(panel.save());
    // Writing to the link's own path by replacing the file would turn the link into a plain file
    // and leave real.ograph as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(app::toPath(path(QStringLiteral("alias.ograph")))));
    EXPECT_EQ(json::parse(readFile(path(QStringLiteral("real.ograph"))))["nodes"].size(), 1u);

    // A second temporary directory, so the target really lies outside the project while the link
    // to it lies inside.
    QTemporaryDir outside;
    QFile shared(outside.filePath(QStringLiteral("shared.ograph")));
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    shared.write("{}");
    shared.close();
    std::filesystem::create_symlink(app::toPath(shared.fileName()), app::toPath(path(QStringLiteral("out.ograph"))));
    EXPECT_TRUE(warningOf([&] {
                    EXPECT_FALSE(panel.open(path(QStringLiteral("out.ograph"))));
                }).contains(QStringLiteral("leads outside the project")));
}

TEST_F(GraphPanelFile, WithoutAFileNothingIsSaved)
{
    {
        // No file was opened in this test. Saving must return false quietly, without asking for a
        // name.
        const orvane::test::NoDialog quiet;
        EXPECT_FALSE(panel.save());
    }
    EXPECT_EQ(panel.title(),
              QStringLiteral("No visual script open — create one in the Content Browser (New > Visual Script)"));
}

TEST_F(GraphPanelFile, AGraphBuiltThroughThePanelRunsInTheRuntime)
{
    openText("{}");
    // The variable is declared before the nodes that use it, so the saved graph loads in the
    // runtime without a warning.
    panel.addVariable(QStringLiteral("score"), QStringLiteral("number"));
    const int start = panel.addNode("event.start", {0, 0});
    const int set = panel.addVariableNode(QStringLiteral("score"), true, {320, 0});
    const int delay = panel.addNode("flow.delay", {640, 0});
    const int get = panel.addVariableNode(QStringLiteral("score"), false, {640, 200});
    const int print = panel.addNode("debug.log", {960, 0});
    panel.setLiteral(set, "value", 42.0);
    panel.setLiteral(delay, "seconds", 0.5);
    // Execution runs from start through set and delay to print. The get node is not part of that
    // chain; it only supplies the message.
    ASSERT_TRUE(panel.connectPins(start, "exec", set, "in"));
    ASSERT_TRUE(panel.connectPins(set, "then", delay, "in"));
    ASSERT_TRUE(panel.connectPins(delay, "completed", print, "in"));
    ASSERT_TRUE(panel.connectPins(get, "value", print, "message"));
    ASSERT_TRUE(panel.save());
    expectRuntimeLoadsCleanly(panel.file());

    test::RecordingEngine engine;
    // No list for warnings is passed this time, as the helper above has already checked that there
    // are none.
    auto graph = visual::Graph::load(panel.file().toStdString(), nullptr);
    ASSERT_TRUE(graph.has_value());
    visual::GraphInstance instance(*graph, &engine.api, test::kGraphSelf);
    ASSERT_TRUE(instance.start());
    EXPECT_TRUE(engine.calls.empty()); // the delay holds the print back
    // A quarter of a second is less than the delay of 0.5, so nothing may be printed yet. The next
    // update brings the total to 0.75, past the delay.
    ASSERT_TRUE(instance.update(0.25f));
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_TRUE(instance.update(0.5f));
    // Exactly one call, so the delay fires once. The number 42.0 reaches the log as "42", without
    // decimals.
    const std::vector<test::EngineCall> expected = {{0, test::kNone, 0, {}, "42"}};
    EXPECT_EQ(engine.calls, expected);
}

} // namespace
} // namespace orvane::editor
