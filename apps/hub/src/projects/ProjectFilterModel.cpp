/*
 * Narrows the project list to a search text and orders it by name or by time of last opening. The
 * setters store the criterion first and then make the proxy run filterAcceptsRow and lessThan
 * again, which read it.
 */
#include <orvane/hub/ProjectFilterModel.h>

#include <orvane/hub/ProjectListModel.h>

namespace orvane::app {

ProjectFilterModel::ProjectFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void ProjectFilterModel::setSearch(const QString& text)
{
    search_ = text.trimmed();
    invalidateFilter();
}

void ProjectFilterModel::setSort(Sort sort)
{
    // Must be set before the calls below, as lessThan reads it while they sort. lessThan describes
    // ascending order, so the descending order is what puts the latest project on top.
    sort_ = sort;
    invalidate();
    this->sort(0, sort == Sort::LastOpened ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool ProjectFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (search_.isEmpty()) {
        return true;
    }
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // The path is searched too, so a project can be found by a folder name that its own name does
    // not contain.
    return row.data(ProjectListModel::NameRole).toString().contains(search_, Qt::CaseInsensitive) ||
           row.data(ProjectListModel::DescriptorPathRole).toString().contains(search_, Qt::CaseInsensitive);
}

bool ProjectFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (sort_ == Sort::Name) {
        // Case is folded first: under the C locale the comparison falls back to code
        // units, which would put every capital before every small letter.
        const QString leftName = left.data(ProjectListModel::NameRole).toString();
        const QString rightName = right.data(ProjectListModel::NameRole).toString();
        const int folded = QString::localeAwareCompare(leftName.toCaseFolded(), rightName.toCaseFolded());
        // Names that differ only in case, such as "demo" and "Demo", fold to the same text;
        // comparing them unfolded then settles their order.
        return (folded != 0 ? folded : QString::localeAwareCompare(leftName, rightName)) < 0;
    }
    return left.data(ProjectListModel::LastOpenedRole).toLongLong() <
           right.data(ProjectListModel::LastOpenedRole).toLongLong();
}

} // namespace orvane::app
