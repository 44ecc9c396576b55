#pragma once

// A row of crumbs, one button per step of a path, with "›" between them; a click on a
// crumb emits its path. However long the names, the bar asks for the same small width:
// when the crumbs do not fit, long names elide to a dozen characters, the middle
// crumbs first, then the first and the last (an elided crumb tells its whole name in
// its tooltip); if that is not enough, the leading crumbs fold into a "…" menu whose
// entries act as the crumbs do, and the last crumb, always shown, elides to the room
// left. Names show as typed, never as markup. setCrumbs may be called from the
// handler of a crumb's click: the buttons and entries it replaces are hidden at once
// and freed after the click has returned. Main thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <orvane/widgets/Export.h>

class QLabel;
class QMenu;
class QToolButton;

namespace orvane::editor {

class ORVANE_WIDGETS_API BreadcrumbBar : public QWidget {
    Q_OBJECT

public:
    struct Crumb {
        QString name;
        QString path;
    };

    explicit BreadcrumbBar(QWidget* parent);
    ~BreadcrumbBar() override;

    void setCrumbs(QList<Crumb> crumbs);
    const QList<Crumb>& crumbs() const { return crumbs_; }

    // The "…" button that opens the menu of folded crumbs; hidden while none are folded.
    QToolButton* foldButton() const { return fold_; }
    QMenu* foldMenu() const { return foldMenu_; }
    // The button of each crumb, in order; a folded crumb's is hidden.
    const QList<QToolButton*>& crumbButtons() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void crumbClicked(QString path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Elides, folds and places the crumbs in the bar's present width.
    void arrange();
    // The width a crumb's button takes with `textWidth` pixels of text.
    int buttonWidth(int textWidth) const;
    QLabel* makeSeparator();

    QList<Crumb> crumbs_;
    QList<QToolButton*> buttons_;
    QList<QLabel*> separators_;
    QToolButton* fold_ = nullptr;
    QLabel* foldSeparator_ = nullptr;
    QMenu* foldMenu_ = nullptr;
};

} // namespace orvane::editor
