#pragma once

// The log console: the messages of the process-wide logger, those kept from before
// the panel existed first, then each new one as it arrives, filtered by a minimum
// level and a search text over text and category, each line coloured by its level.
// The counts of warnings and errors (fatal counts as an error) cover every message
// seen since construction or the last clear, whatever the filter. Clearing empties
// the bridge's history for every reader. The view shows its newest lines, also when
// first shown or brought forward from behind another tab, unless the reader scrolled
// up (more than a few lines) while it was on screen.
//
// Messages come from the log bridge, which may announce them while the panel copies
// its history (at construction and at every filter change); the panel tells the ones
// it already has by their sequence numbers, so no line is shown or counted twice.
// Main thread only.

#include <cstdint>
#include <vector>

#include <QWidget>

#include <orvane/panels/Export.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextCursor;

namespace orvane::app {
class LogBridge;
struct UiLogEntry;
} // namespace orvane::app

namespace orvane::editor {

class ORVANE_PANELS_API ConsolePanel : public QWidget {
    Q_OBJECT

public:
    explicit ConsolePanel(app::LogBridge& bridge, QWidget* parent = nullptr);
    ~ConsolePanel() override;

private:
    bool accepts(const app::UiLogEntry& entry) const;
    // The lines that arrived since the last turn of the event loop at the end of the
    // view, scrolling along while the reader follows.
    void appendPending();
    // The view again from the bridge's history under the current filter.
    void rebuild();
    void updateCounts();
    void received(const app::UiLogEntry& entry);
    void clear();
    // Adds the entry to the counts unless it was counted already.
    void count(const app::UiLogEntry& entry);
    void writeLine(QTextCursor& cursor, const app::UiLogEntry& entry) const;

    app::LogBridge& bridge_;
    QPlainTextEdit* view_ = nullptr;
    QComboBox* levelBox_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QLabel* countsLabel_ = nullptr;
    int warningCount_ = 0;
    int errorCount_ = 0;
    // The highest sequence numbers already counted and already considered for the
    // view (shown, or left out by the filter).
    std::uint64_t countedUpTo_ = 0;
    std::uint64_t shownUpTo_ = 0;
    std::vector<app::UiLogEntry> pending_; // accepted, not yet written
    // The reader is at (or within a few lines of) the bottom, or has not scrolled.
    bool following_ = true;
};

} // namespace orvane::editor
