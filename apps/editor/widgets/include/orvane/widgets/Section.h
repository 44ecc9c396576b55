#pragma once

// A collapsible titled group: a header with an icon and title (clicking it folds the
// body away and back), an optional remove button, and a body without a layout that
// the owner fills. The section never removes itself: removeRequested asks the owner.
// Starts expanded; the state is not kept. Main thread only.

#include <QWidget>

#include <orvane/widgets/Export.h>

class QLabel;
class QToolButton;

namespace orvane::editor {

class ORVANE_WIDGETS_API Section : public QWidget {
    Q_OBJECT

public:
    Section(const QString& title, const QIcon& icon, bool removable, QWidget* parent);
    ~Section() override;

    QWidget* body() const { return body_; }
    QToolButton* titleButton() const { return title_; }
    // Null when the section is not removable.
    QToolButton* removeButton() const { return remove_; }
    QLabel* arrow() const { return arrow_; }

signals:
    void removeRequested();

private:
    QToolButton* title_ = nullptr;
    QToolButton* remove_ = nullptr;
    QLabel* arrow_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace orvane::editor
