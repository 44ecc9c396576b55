#include "editors/Megabytes.h"

#include <QCoreApplication>

namespace orvane::app {

QString megabytes(std::int64_t bytes)
{
    return QCoreApplication::translate("orvane::app::EditorsPage", "%1 MB")
        .arg(static_cast<double>(bytes) / 1'000'000.0, 0, 'f', 1);
}

} // namespace orvane::app
