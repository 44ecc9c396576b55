#include "tools/ConsolePanel.h"

#include <algorithm>
#include <array>

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <orvane/appcommon/LogBridge.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/panels/ToolPanels.h>

namespace orvane::editor {

namespace {

// The lowest level each entry of the level box lets through, in the box's order.
constexpr std::array kConsoleLevelFloor{LogLevel::Trace, LogLevel::Debug, LogLevel::Info, LogLevel::Warn,
                                        LogLevel::Error};
constexpr int kConsoleDefaultLevel = 2; // Info+
constexpr std::size_t kConsoleMaxLines = 5000;
// A reader this close to the bottom (in scroll steps, one a line) is following along.
constexpr int kConsoleFollowSlack = 4;

QTextCharFormat consoleFormat(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

const QTextCharFormat& consoleTimeFormat()
{
    static const QTextCharFormat format = consoleFormat(app::theme::colour::kTextFaint);
    return format;
}

const QTextCharFormat& consoleCategoryFormat()
{
    static const QTextCharFormat format = consoleFormat(app::theme::colour::kTextMuted);
    return format;
}

// The text's format by level; any other level value gets the fallback.
const QTextCharFormat& consoleTextFormat(LogLevel level)
{
    static const std::array<QTextCharFormat, 7> formats{
        consoleFormat(app::theme::colour::kTextFaint), // trace
        consoleFormat(app::theme::colour::kLogDebug),  // debug
        consoleFormat(app::theme::colour::kTextSoft),  // info
        consoleFormat(app::theme::colour::kWarning),   // warn
        consoleFormat(app::theme::colour::kError),     // error
        consoleFormat(app::theme::colour::kError),     // fatal
        consoleFormat(app::theme::colour::kText),
    };
    const auto index = static_cast<std::size_t>(level);
    return formats[std::min(index, formats.size() - 1)];
}

} // namespace

ConsolePanel::ConsolePanel(app::LogBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto* tools = new QHBoxLayout;
    levelBox_ = new QComboBox(this);
    levelBox_->setObjectName(QStringLiteral("level"));
    levelBox_->addItems({tr("All"), tr("Debug+"), tr("Info+"), tr("Warnings+"), tr("Errors")});
    levelBox_->setCurrentIndex(kConsoleDefaultLevel);
    tools->addWidget(levelBox_, 0);

    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("search"));
    searchEdit_->setPlaceholderText(tr("Filter messages"));
    searchEdit_->addAction(app::theme::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchEdit_->setClearButtonEnabled(true);
    tools->addWidget(searchEdit_, 1);

    countsLabel_ = new QLabel(this);
    countsLabel_->setObjectName(QStringLiteral("counts"));
    countsLabel_->setProperty(app::theme::kMuted, true);
    tools->addWidget(countsLabel_);

    auto* clearButton = new QToolButton(this);
    clearButton->setObjectName(QStringLiteral("clear"));
    clearButton->setIcon(app::theme::icon(QStringLiteral("trash")));
    clearButton->setToolTip(tr("Clear console"));
    tools->addWidget(clearButton);
    layout->addLayout(tools);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("log"));
    view_->setReadOnly(true);
    view_->setMaximumBlockCount(static_cast<int>(kConsoleMaxLines));
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view_, 1);
    // Whether the reader follows the newest lines is decided by the reader's own
    // scrolling while the view is on screen; whenever the range changes (new lines, a
    // new size when the console is first shown or brought forward), a follower is
    // kept at the bottom.
    QScrollBar* bar = view_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (view_->isVisible()) {
            following_ = value >= bar->maximum() - kConsoleFollowSlack;
        }
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following_) {
            bar->setValue(maximum);
        }
    });

    connect(levelBox_, &QComboBox::currentIndexChanged, this, &ConsolePanel::rebuild);
    connect(searchEdit_, &QLineEdit::textChanged, this, &ConsolePanel::rebuild);
    connect(clearButton, &QToolButton::clicked, this, &ConsolePanel::clear);
    // Connected before the history is read, so nothing logged in between is missed;
    // what arrives twice is told apart by its sequence number.
    connect(&bridge_, &app::LogBridge::messageLogged, this, &ConsolePanel::received);

    // Counted here once; later history copies only refill the view, as a message that
    // left the history before a copy is still counted when its announcement arrives.
    for (const app::UiLogEntry& entry : bridge_.history()) {
        count(entry);
    }
    rebuild();
}

ConsolePanel::~ConsolePanel() = default;

bool ConsolePanel::accepts(const app::UiLogEntry& entry) const
{
    const int index = std::clamp(levelBox_->currentIndex(), 0, static_cast<int>(kConsoleLevelFloor.size()) - 1);
    if (entry.level < kConsoleLevelFloor[static_cast<std::size_t>(index)]) {
        return false;
    }
    const QString search = searchEdit_->text();
    return search.isEmpty() || entry.text.contains(search, Qt::CaseInsensitive) ||
           entry.category.contains(search, Qt::CaseInsensitive);
}

void ConsolePanel::writeLine(QTextCursor& cursor, const app::UiLogEntry& entry) const
{
    if (!view_->document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(entry.time.toString(QStringLiteral("HH:mm:ss.zzz ")), consoleTimeFormat());
    cursor.insertText(QStringLiteral("[%1] ").arg(entry.category), consoleCategoryFormat());
    cursor.insertText(entry.text, consoleTextFormat(entry.level));
}

void ConsolePanel::appendPending()
{
    if (pending_.empty()) {
        return;
    }
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Lines beyond the view's limit would only push each other out again.
    const std::size_t first = pending_.size() > kConsoleMaxLines ? pending_.size() - kConsoleMaxLines : 0;
    for (std::size_t i = first; i < pending_.size(); ++i) {
        writeLine(cursor, pending_[i]);
    }
    cursor.endEditBlock();
    pending_.clear();
    if (following_) {
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    }
}

void ConsolePanel::rebuild()
{
    pending_.clear(); // the history holds them too
    view_->clear();
    QTextCursor cursor(view_->document());
    cursor.beginEditBlock();
    for (const app::UiLogEntry& entry : bridge_.history()) {
        shownUpTo_ = std::max(shownUpTo_, entry.sequence);
        if (accepts(entry)) {
            writeLine(cursor, entry);
        }
    }
    cursor.endEditBlock();
    following_ = true;
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    updateCounts();
}

void ConsolePanel::count(const app::UiLogEntry& entry)
{
    // Unnumbered entries (not from a bridge) cannot have been seen before.
    if (entry.sequence != 0 && entry.sequence <= countedUpTo_) {
        return;
    }
    countedUpTo_ = std::max(countedUpTo_, entry.sequence);
    if (entry.level == LogLevel::Warn) {
        ++warningCount_;
    } else if (entry.level == LogLevel::Error || entry.level == LogLevel::Fatal) {
        ++errorCount_;
    }
}

void ConsolePanel::received(const app::UiLogEntry& entry)
{
    count(entry);
    updateCounts();
    if (entry.sequence != 0 && entry.sequence <= shownUpTo_) {
        return; // already in the view from a history copy
    }
    shownUpTo_ = std::max(shownUpTo_, entry.sequence);
    if (!accepts(entry)) {
        return;
    }
    pending_.push_back(entry);
    if (pending_.size() == 1) {
        // Written after the announcements that arrived together, in one edit.
        QMetaObject::invokeMethod(this, &ConsolePanel::appendPending, Qt::QueuedConnection);
    }
}

void ConsolePanel::clear()
{
    const std::uint64_t last = bridge_.clearHistory();
    // Announcements of cleared messages may still be on their way: they stay out.
    countedUpTo_ = std::max(countedUpTo_, last);
    shownUpTo_ = std::max(shownUpTo_, last);
    warningCount_ = 0;
    errorCount_ = 0;
    rebuild();
}

void ConsolePanel::updateCounts()
{
    countsLabel_->setText(tr("%1 warnings · %2 errors").arg(warningCount_).arg(errorCount_));
}

QWidget* makeConsolePanel(app::LogBridge& bridge)
{
    return new ConsolePanel(bridge);
}

} // namespace orvane::editor
