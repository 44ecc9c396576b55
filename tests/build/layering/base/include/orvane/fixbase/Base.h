#pragma once

// The fixture's lowest library. Its public header shows a Qt-like header.

#include <QFixEvent>

#include <orvane/fixbase/Export.h>

namespace orvane::fixbase {

ORVANE_FIXBASE_API int baseValue();

inline constexpr int kShowEvent = QFixEvent::Show;

} // namespace orvane::fixbase
