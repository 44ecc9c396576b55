#pragma once

// The colours every graph item shares: pins and links by pin type, node headers by
// category, and the fixed colours of selection, glow and bodies, all from the theme.

#include <string_view>

#include <QColor>

#include <orvane/appcommon/Theme.h>
#include <orvane/panels/Export.h>
#include <orvane/script/Value.h>

namespace orvane::editor {

ORVANE_PANELS_API QColor pinColor(visual::PinType type);
ORVANE_PANELS_API QColor categoryColor(std::string_view category);

namespace graphcolor {
inline const QColor kSelection = app::theme::colour::kAccent;
inline const QColor kOutline = app::theme::colour::kBorder;
inline const QColor kBody = app::theme::colour::withAlpha(app::theme::colour::kRaised, 235);
inline const QColor kRerouteBody = app::theme::colour::kGraphReroute;
inline const QColor kPinLabel = app::theme::colour::kText;
inline const QColor kTitle = app::theme::colour::kTextBright;
inline const QColor kGlow = app::theme::colour::kLive;
inline const QColor kLiveLine = app::theme::colour::kLiveLine;
inline const QColor kBadge = app::theme::colour::withAlpha(app::theme::colour::kSunken, 225);
inline const QColor kUnconnectedPin = app::theme::colour::kGraphEmptyPin;
} // namespace graphcolor

} // namespace orvane::editor
