#pragma once

// The hub's project grid order and search: a search text (trimmed) matched without
// case against the name, then the descriptor path; sorted newest first or by name
// (locale-aware), equal keys keeping the list's order. GUI thread only.

#include <QSortFilterProxyModel>
#include <QString>

#include <orvane/hub/Export.h>

namespace orvane::app {

class ORVANE_HUB_API ProjectFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    enum class Sort { LastOpened = 0, Name = 1 };

    explicit ProjectFilterModel(QObject* parent = nullptr);

    void setSearch(const QString& text);
    void setSort(Sort sort);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Sort sort_ = Sort::LastOpened;
    QString search_;
};

} // namespace orvane::app
