#pragma once

// The fixture collaboration library's panel, on the session, showing a widget.

#include <QFixWidget>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API int panelValue();

inline constexpr int kPanelWidth = QFixWidget::Width;

} // namespace orvane::collab
