#pragma once

// The "Go to file or entity" pop-up: a search field over a fixed list of items, the
// best 200 matches of the query listed by fuzzy score (equal scores in the order the
// items were given), Up and Down moving the current row while the field keeps the
// focus, Return choosing it and Escape closing. The dialog knows nothing of files or
// entities: its owner builds the items with what choosing each one does, which runs
// after the dialog has closed. Main thread only.

#include <cstddef>
#include <functional>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <orvane/panels/Export.h>

class QLineEdit;
class QListWidget;

namespace orvane::editor {

class ORVANE_PANELS_API QuickOpenDialog : public QDialog {
    Q_OBJECT

public:
    struct Item {
        QString label;  // matched and shown; for files a relative path with "/" separators
        QString detail; // shown after the label, not matched; empty for none
        QIcon icon;
        std::function<void()> open; // may be empty
    };

    QuickOpenDialog(std::vector<Item> items, QWidget* parent);
    ~QuickOpenDialog() override;

    void setQuery(const QString& text);
    // Everything the dialog was given, in its order.
    const std::vector<Item>& items() const { return items_; }
    QList<QString> shownLabels() const;
    // Closes the dialog accepted and runs the current item's action; nothing without
    // a current row.
    void openCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    std::vector<Item> items_;
    std::vector<std::size_t> shown_; // the item of each listed row
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace orvane::editor
