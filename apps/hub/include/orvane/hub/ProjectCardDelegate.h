#pragma once

// Paints one project of ProjectListModel as a hub card: thumbnail with a fade, a
// badge for a missing project or one saved by another engine version, the name, when
// it was last opened and its folder; the border shows hover and selection. Every
// card has the same size, which is also the grid's. GUI thread only.

#include <QSize>
#include <QStyledItemDelegate>

#include <orvane/hub/Export.h>

namespace orvane::app {

class ORVANE_HUB_API ProjectCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr QSize kCardSize{278, 238};

    explicit ProjectCardDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvane::app
