/*
 * Fills the EditorsPage translation of "%1 MB", as a free function has no tr() of its own.
 */
#include "editors/Megabytes.h"

#include <QCoreApplication>

#include <orvane/core/ByteUnits.h>

namespace orvane::app {

QString megabytes(std::int64_t bytes)
{
    return QCoreApplication::translate("orvane::app::EditorsPage", "%1 MB").arg(inMegabytes(bytes), 0, 'f', 1);
}

} // namespace orvane::app
