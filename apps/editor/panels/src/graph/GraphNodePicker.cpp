/*
 * Builds and runs the searchable node list at the pointer and returns the type id of the chosen
 * row. pickNode opens a modal pop-up and refills its list through pickerOffers whenever the search
 * text changes. Each row carries its type id as user data, so the visible text is never parsed
 * back. Typing starts in the search field, and an event filter there turns Up and Down into moves
 * of the list's current row.
 */
#include "graph/GraphNodePicker.h"

#include <algorithm>

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRect>
#include <QScreen>
#include <QVBoxLayout>

#include <orvane/script/NodeCatalogue.h>

#include "graph/GraphDocument.h"

namespace orvane::editor {

namespace {

constexpr QSize kPickerSize(340, 420);

QString pickerText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the picker opened at the pointer `at` lies, as a menu opens: below and right
// of the pointer where the screen's free area has room, above or left of it where it
// has not, and no larger than that area.
QRect pickerPlace(QPoint at, const QRect& area)
{
    // Bounding the size first keeps the clamp below valid: its upper limit, last + 1 - extent, can
    // then not fall under first.
    const QSize size = kPickerSize.boundedTo(area.size());
    const auto along = [](int pointer, int extent, int first, int last) {
        // `last` is inclusive, as QRect::right() is. With an area of 0 to 1919 and a width of 340,
        // a pointer at 1800 would end at 2139, so the left edge becomes 1460.
        return std::clamp(pointer + extent - 1 <= last ? pointer : pointer - extent, first, last + 1 - extent);
    };
    return {QPoint(along(at.x(), size.width(), area.left(), area.right()),
                   along(at.y(), size.height(), area.top(), area.bottom())),
            size};
}

// Up and Down in the search field move through the list, never past its ends.
class PickerKeys : public QObject {
public:
    PickerKeys(QListWidget* list, QObject* parent) : QObject(parent), list_(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                if (list_->count() > 0) {
                    // With no current row currentRow() is -1; the clamp turns both -2 and 0 into
                    // the first row.
                    const int row =
                        std::clamp(list_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, list_->count() - 1);
                    list_->setCurrentRow(row);
                }
                // Swallowed even when the list is empty, so the search field does not act on these
                // keys.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* list_;
};

} // namespace

QString pickerRow(const visual::NodeDef& def)
{
    return QStringLiteral("%1   \u00b7  %2").arg(pickerText(def.label), pickerText(def.category));
}

bool pickerOffers(const visual::NodeDef& def, const QString& text, const NodeFilter& filter)
{
    // The filter is tested before the call because calling an empty std::function throws.
    if (graphdoc::isReroute(def) || (filter && !filter(def))) {
        return false;
    }
    if (text.isEmpty()) {
        return true;
    }
    return pickerText(def.label).contains(text, Qt::CaseInsensitive) ||
           pickerText(def.category).contains(text, Qt::CaseInsensitive) ||
           pickerText(def.id).contains(text, Qt::CaseInsensitive);
}

std::string pickNode(QWidget* parent, QPoint globalPos, const NodeFilter& filter)
{
    // A pop-up closes on a press outside it; exec() then returns with `chosen` still empty.
    QDialog dialog(parent, Qt::Popup);
    dialog.setObjectName(QString::fromLatin1(kNodePickerName));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* search = new QLineEdit(&dialog);
    search->setPlaceholderText(QDialog::tr("Search nodes…"));
    auto* list = new QListWidget(&dialog);
    layout->addWidget(search);
    layout->addWidget(list);
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    // The point may lie on no screen, for instance in a gap between two monitors.
    if (screen == nullptr) {
        screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    }
    dialog.setGeometry(pickerPlace(globalPos, screen->availableGeometry()));

    // The filter is held by reference; the connection ends with the dialog, which is local to this
    // call.
    auto fill = [list, &filter](const QString& text) {
        list->clear();
        for (const visual::NodeDef& def : visual::nodeLibrary()) {
            if (!pickerOffers(def, text, filter)) {
                continue;
            }
            auto* row = new QListWidgetItem(pickerRow(def), list);
            row->setData(Qt::UserRole, pickerText(def.id));
            row->setToolTip(pickerText(def.description));
        }
        if (list->count() > 0) {
            // Return can then take the first match without an arrow key.
            list->setCurrentRow(0);
        }
    };
    fill(QString());
    QObject::connect(search, &QLineEdit::textChanged, &dialog, fill);
    search->installEventFilter(new PickerKeys(list, &dialog));

    std::string chosen;
    auto choose = [&chosen, &dialog, list] {
        // With no match there is no current row, so Return leaves the pop-up open.
        if (QListWidgetItem* current = list->currentItem()) {
            chosen = current->data(Qt::UserRole).toString().toStdString();
            dialog.accept();
        }
    };
    QObject::connect(search, &QLineEdit::returnPressed, &dialog, choose);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, choose);
    search->setFocus();
    dialog.exec();
    return chosen;
}

} // namespace orvane::editor
