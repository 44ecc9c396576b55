#pragma once

// The colours every graph item shares: pins and links by pin type, node headers by
// category, and the fixed colours of selection, glow and bodies.

#include <string_view>

#include <QColor>

#include <orvane/panels/Export.h>
#include <orvane/script/Value.h>

namespace orvane::editor {

ORVANE_PANELS_API QColor pinColor(visual::PinType type);
ORVANE_PANELS_API QColor categoryColor(std::string_view category);

namespace graphcolor {
inline const QColor kSelection{79, 140, 255};
inline const QColor kOutline{0x2c, 0x30, 0x38};
inline const QColor kBody{34, 37, 43, 235};
inline const QColor kRerouteBody{42, 45, 52};
inline const QColor kPinLabel{0xd7, 0xda, 0xe0};
inline const QColor kGlow{255, 174, 60};
inline const QColor kBadge{20, 22, 26, 225};
inline const QColor kUnconnectedPin{32, 34, 39};
} // namespace graphcolor

} // namespace orvane::editor
