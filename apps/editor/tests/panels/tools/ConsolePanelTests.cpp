// The log console over a real log bridge whose sink is registered with the
// process-wide logger, offscreen: the level and search filters over the history, the
// counts, following the bottom (also when brought forward from behind a tab),
// clearing, colours, messages from other threads and a console opened and refiltered
// while another thread logs.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/LogBridge.h>
#include <orvane/core/Logger.h>
#include <orvane/test/WindowTest.h>

#include "tools/ConsolePanel.h"

namespace orvane::editor {
namespace {

// Drives a console panel over a log bridge that receives what the process-wide logger is given,
// then reads back the panel's text, counts and scroll position. A test logs through the real
// logger, the sink passes the message to the bridge, and the bridge announces it by queued calls
// that deliver() runs on the test's thread. Nothing therefore appears in an open panel until a
// test calls deliver() or lets the event loop run. Widgets are looked up by object name, so those
// names are part of what the tests depend on.
class ConsoleTest : public orvane::test::WindowTest {
public:
    ConsoleTest()
    {
        // Registration comes before the sink is added, so the entry type is known before the first
        // message can come through.
        app::registerLogEntryType();
        Logger::instance().addSink(sink_);
    }
    // The destructor body runs before the members are destroyed, so the logger lets go of the sink
    // while the bridge it writes to still exists.
    ~ConsoleTest() override { Logger::instance().removeSink(sink_); }

    static void log(LogLevel level, const char* category, std::string text)
    {
        Logger::instance().log(level, category, std::move(text));
    }
    // Delivers every announcement the bridge has queued so far, then lets the
    // consoles write what those brought.
    static void deliver()
    {
        // A null receiver means all objects of this thread, and the MetaCall filter runs queued
        // slot calls while leaving paint, resize and timer events alone. The second pass picks up
        // calls posted as a result of the first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    static QPlainTextEdit& view(ConsolePanel& panel) { return *panel.findChild<QPlainTextEdit*>("log"); }
    static QComboBox& levels(ConsolePanel& panel) { return *panel.findChild<QComboBox*>("level"); }
    static QLineEdit& search(ConsolePanel& panel) { return *panel.findChild<QLineEdit*>("search"); }
    static QString counts(ConsolePanel& panel) { return panel.findChild<QLabel*>("counts")->text(); }
    // The lines' texts after the time and category.
    static std::vector<std::string> texts(ConsolePanel& panel)
    {
        std::vector<std::string> result;
        const QString all = view(panel).toPlainText();
        // Splitting an empty string would give one empty line, so an empty console has to return
        // an empty list here.
        if (all.isEmpty()) {
            return result;
        }
        // The first "] " ends the category, so "[App] gone" yields "gone", and a later "] " inside
        // a message stays in its text.
        for (const QString& line : all.split(QLatin1Char('\n'))) {
            result.push_back(line.mid(line.indexOf(QLatin1String("] ")) + 2).toStdString());
        }
        return result;
    }

    // Declared before sink_, which is built from it and so must be destroyed first.
    app::LogBridge bridge;

private:
    std::shared_ptr<app::QtLogSink> sink_ = std::make_shared<app::QtLogSink>(bridge);
};

TEST_F(ConsoleTest, LevelAndSearchFilterTheHistory)
{
    // These go in before the panel exists, so it has to take them from the bridge's history and
    // not from announcements made while it is open.
    log(LogLevel::Trace, "Render", "trace line");
    log(LogLevel::Debug, "Render", "debug line");
    log(LogLevel::Info, "Scene", "loaded Level1");
    log(LogLevel::Warn, "Assets", "missing texture");
    log(LogLevel::Error, "Physics", "bad collider");
    ConsolePanel panel(bridge);
    deliver();

    struct Case {
        const char* name;
        int level;
        const char* search;
        std::vector<std::string> shown;
    };
    // The level is the index in the combo box: 0 shows everything and 4 just errors. In the last
    // case "line" matches the trace and debug messages, but both lie below level 3, so nothing is
    // left.
    const std::vector<Case> cases{
        {"Info+ at start", 2, "", {"loaded Level1", "missing texture", "bad collider"}},
        {"All", 0, "", {"trace line", "debug line", "loaded Level1", "missing texture", "bad collider"}},
        {"Debug+", 1, "", {"debug line", "loaded Level1", "missing texture", "bad collider"}},
        {"Warnings+", 3, "", {"missing texture", "bad collider"}},
        {"Errors", 4, "", {"bad collider"}},
        {"category matches in any case", 0, "scene", {"loaded Level1"}},
        {"text matches in any case", 0, "TEXTURE", {"missing texture"}},
        {"search and level together", 3, "line", {}},
    };
    // One panel serves all cases, so each result must come from the current level and search
    // alone, with nothing left over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        levels(panel).setCurrentIndex(c.level);
        search(panel).setText(QString::fromUtf8(c.search));
        EXPECT_EQ(texts(panel), c.shown);
    }
    // The last filter shows no lines, yet the warning and the error are still counted: the counts
    // ignore the filters.
    EXPECT_EQ(counts(panel), QStringLiteral("1 warnings · 1 errors"));
}

TEST_F(ConsoleTest, HiddenMessagesCountAndFatalIsAnErrorInRed)
{
    ConsolePanel panel(bridge);
    // Set before anything is logged, so the messages are filtered as they arrive and not by a
    // later refilter.
    search(panel).setText(QStringLiteral("nothing matches this"));
    log(LogLevel::Warn, "App", "careful");
    log(LogLevel::Error, "App", "broken");
    log(LogLevel::Fatal, "App", "gone");
    deliver();
    EXPECT_TRUE(texts(panel).empty());
    // Error and Fatal are counted together, which gives two errors.
    EXPECT_EQ(counts(panel), QStringLiteral("1 warnings · 2 errors"));

    // Dropping the filter has to bring back messages that were never written to the view, with the
    // newest in the last block.
    search(panel).clear();
    const QTextBlock last = view(panel).document()->lastBlock();
    ASSERT_TRUE(last.text().endsWith(QLatin1String("[App] gone"))) << last.text().toStdString();
    QColor textColour;
    QColor timeColour;
    // A fragment is a run of text in one format, so the message must be a run of its own to equal
    // "gone", and the run at the block's start holds the time. If either is not found, its colour
    // stays invalid and the comparison below fails.
    for (auto it = last.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text() == QLatin1String("gone")) {
            textColour = fragment.charFormat().foreground().color();
        }
        if (fragment.position() == last.position()) {
            timeColour = fragment.charFormat().foreground().color();
        }
    }
    EXPECT_EQ(textColour, QColor(0xec, 0x6a, 0x5e));
    EXPECT_EQ(timeColour, QColor(107, 113, 124));
}

TEST_F(ConsoleTest, NewLinesScrollOnlyAReaderNearTheBottom)
{
    ConsolePanel panel(bridge);
    panel.resize(400, 200);
    panel.show();
    for (int i = 0; i < 100; ++i) {
        log(LogLevel::Info, "App", "line " + std::to_string(i));
    }
    deliver();
    QScrollBar& bar = *view(panel).verticalScrollBar();
    // Makes sure the view really scrolls and leaves room for the offsets of 5 and 4 used below.
    ASSERT_GT(bar.maximum(), 10);
    EXPECT_EQ(bar.value(), bar.maximum());

    // The bar counts lines in a QPlainTextEdit. Five lines above the bottom is already a reader,
    // whose position must not move.
    bar.setValue(bar.maximum() - 5);
    const int readerAt = bar.value();
    log(LogLevel::Info, "App", "while reading");
    deliver();
    EXPECT_EQ(bar.value(), readerAt);

    // Four lines above the bottom still counts as following, so together with the offset of 5 this
    // pins the limit exactly.
    bar.setValue(bar.maximum() - 4);
    log(LogLevel::Info, "App", "following");
    deliver();
    EXPECT_EQ(bar.value(), bar.maximum());
}

// A console tabbed behind another panel fills while hidden, and brought forward it
// may get less room than it had: either way it shows its newest lines, or the place a
// reader scrolled up to.
TEST_F(ConsoleTest, ShownOrGivenLessRoomItKeepsTheNewestLinesInViewUnlessTheReaderScrolledUp)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Content"));
    // The tab widget takes ownership on addTab, so the panel is deleted with it, before the
    // fixture's bridge goes.
    auto* panel = new ConsolePanel(bridge);
    tabs.addTab(panel, QStringLiteral("Console"));
    tabs.resize(400, 300);
    tabs.show();
    const auto logLines = [](int count) {
        for (int i = 0; i < count; ++i) {
            log(LogLevel::Info, "App", "line " + std::to_string(i));
        }
        deliver();
    };
    // Show, resize and layout take effect through events, so the scroll bar is final only after
    // processEvents. The width stays at 400 so that only the height changes.
    const auto settle = [&](int tab, int height) {
        tabs.setCurrentIndex(tab);
        tabs.resize(400, height);
        QCoreApplication::processEvents();
    };
    // The console is behind the first tab here, so these lines are written before it has ever been
    // shown.
    logLines(100);
    QScrollBar& bar = *view(*panel).verticalScrollBar();

    settle(1, 300);
    ASSERT_GT(bar.maximum(), 10);
    EXPECT_EQ(bar.value(), bar.maximum()) << "first shown";
    // A lower view raises the scroll bar's maximum, so keeping the old value would leave the
    // newest lines out of sight.
    settle(1, 150);
    EXPECT_EQ(bar.value(), bar.maximum()) << "less room";
    settle(0, 300);
    logLines(50);
    settle(1, 150);
    EXPECT_EQ(bar.value(), bar.maximum()) << "brought forward again";

    // Twenty lines up is well beyond the four that count as following, so hiding, new lines and a
    // smaller height must all leave the value alone.
    bar.setValue(bar.maximum() - 20);
    const int readerAt = bar.value();
    settle(0, 150);
    logLines(50);
    settle(1, 100);
    EXPECT_EQ(bar.value(), readerAt) << "the reader's place";
}

TEST_F(ConsoleTest, ClearEmptiesEveryReaderAndForgetsQueuedMessages)
{
    ConsolePanel panel(bridge);
    log(LogLevel::Warn, "App", "w");
    log(LogLevel::Error, "App", "e");
    deliver();
    EXPECT_EQ(counts(panel), QStringLiteral("1 warnings · 1 errors"));

    // Not delivered yet: its announcement is still queued when the button is clicked, and must not
    // bring the warning back afterwards.
    log(LogLevel::Warn, "App", "queued before the clear");
    panel.findChild<QToolButton*>("clear")->click();
    deliver();
    EXPECT_EQ(counts(panel), QStringLiteral("0 warnings · 0 errors"));
    EXPECT_TRUE(texts(panel).empty());

    log(LogLevel::Info, "App", "after");
    deliver();
    // A console opened after the clear reads the shared history, so it shows whether the clear
    // reached the bridge and not just the first panel's view.
    ConsolePanel later(bridge);
    EXPECT_EQ(texts(later), std::vector<std::string>{"after"});
    EXPECT_EQ(texts(panel), std::vector<std::string>{"after"});
}

TEST_F(ConsoleTest, AMessageFromAWorkerThreadIsWrittenOnTheMainThread)
{
    ConsolePanel panel(bridge);
    std::vector<QThread*> writers;
    // Connected without a context object, the lambda runs directly in the thread that changes the
    // document, so currentThread() names the writer.
    QObject::connect(view(panel).document(), &QTextDocument::contentsChange,
                     [&] { writers.push_back(QThread::currentThread()); });
    std::thread worker([] { log(LogLevel::Info, "Jobs", "from a worker"); });
    worker.join();
    // The worker has already finished, so the line can only arrive by this thread's event loop,
    // which the macro keeps running for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(texts(panel), std::vector<std::string>{"from a worker"}, 5000);
    // Without a recorded write the loop below would check nothing and pass.
    ASSERT_FALSE(writers.empty());
    for (QThread* writer : writers) {
        EXPECT_EQ(writer, QCoreApplication::instance()->thread());
    }
}

// The console connects before it copies the history, and a filter change copies it
// again while announcements of the copied messages are still queued: each message
// must still be shown and counted once.
TEST_F(ConsoleTest, MessagesLoggedWhileOpeningAndRefilteringAppearOnce)
{
    constexpr int kMessages = 20000;
    constexpr int kBeforeOpened = 3000; // the history keeps them all until it is read
    std::atomic<int> logged{0};
    std::atomic<bool> opened{false};
    std::thread worker([&] {
        for (int i = 0; i < kMessages; ++i) {
            // The worker waits at message 3000 until the panel exists. Older messages would
            // otherwise drop out of the history before being counted, and the total at the end
            // would fall short.
            if (i == kBeforeOpened) {
                while (!opened.load()) {
                    std::this_thread::yield();
                }
            }
            log(LogLevel::Warn, "Test", std::to_string(i));
            logged.store(i + 1);
        }
    });
    // At least one message is in the history before the panel opens, so its copy of the history
    // and the announcements really overlap.
    while (logged.load() == 0) {
        std::this_thread::yield();
    }
    ConsolePanel panel(bridge);
    opened.store(true);
    // Between hiding the warnings (Errors) and showing them (All), ending on All.
    for (int change = 0; change < 50; ++change) {
        // Even changes choose Errors and odd ones All. The last, number 49, is odd, so the final
        // view shows the warnings.
        levels(panel).setCurrentIndex(change % 2 == 0 ? 4 : 0);
        QCoreApplication::processEvents();
    }
    // Joining first means that the last message has been queued before deliver() runs.
    worker.join();
    deliver();

    const std::vector<std::string> shown = texts(panel);
    ASSERT_EQ(shown.size(), app::LogBridge::kMaxEntries);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The view keeps the newest kMaxEntries messages in order, so its last line must be 19999.
        // A lost, doubled or swapped message shifts a number and fails.
        ASSERT_EQ(shown[i], std::to_string(kMessages - app::LogBridge::kMaxEntries + i)) << "line " << i;
    }
    // The count covers all 20000 messages, including those that no longer fit in the history.
    EXPECT_EQ(counts(panel), QStringLiteral("%1 warnings · 0 errors").arg(kMessages));
}

} // namespace
} // namespace orvane::editor
