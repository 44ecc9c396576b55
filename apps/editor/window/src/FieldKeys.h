#pragma once

// Keeps with the focused field the keys it uses, which the window's shortcuts would
// otherwise take. Qt gives a focused text field every key it types or edits with
// before any shortcut, but not the others: text fields and text views keep the keys
// of the window's commands on the selected entities (Ctrl+D would duplicate an entity
// while the user types a name or code), and a list box keeps the letters that pick
// an option by its name (G would switch the grid). Watches panels wherever they are
// (a dock, a floating dock, the main area); the field does what it does with the key,
// or nothing. Main thread only.

#include <QList>
#include <QObject>

class QAction;
class QWidget;

namespace orvane::editor {

class FieldKeys : public QObject {
public:
    // `commands`: the window's commands on the selected entities.
    FieldKeys(QList<QAction*> commands, QObject* parent);

    // Watches `panel` and every widget inside it.
    void watch(QWidget& panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QAction*> commands_;
};

} // namespace orvane::editor
