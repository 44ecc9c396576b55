#pragma once

// The node picker: a searchable pop-up list of the node catalogue (reroutes left out)
// that returns the chosen type id, or an empty string when the user closes it. The
// pop-up carries the object name kNodePickerName, one row per type (pickerRow).

#include <functional>
#include <string>

#include <QPoint>
#include <QString>

#include <orvane/panels/Export.h>

class QWidget;

namespace orvane::visual {
struct NodeDef;
}

namespace orvane::editor {

using NodeFilter = std::function<bool(const visual::NodeDef&)>;

inline constexpr char kNodePickerName[] = "nodePicker";

// The row the picker shows for `def`: its title and category.
ORVANE_PANELS_API QString pickerRow(const visual::NodeDef& def);

// Whether the picker offers `def` for search text `text` (title, category or type id
// containing it, ignoring case) under `filter` (none: every type).
ORVANE_PANELS_API bool pickerOffers(const visual::NodeDef& def, const QString& text, const NodeFilter& filter);

// Runs the pop-up modally at the pointer `globalPos`: its top-left corner there where
// the screen has room below and right of it, otherwise above or left of it, always
// inside the screen's free area.
ORVANE_PANELS_API std::string pickNode(QWidget* parent, QPoint globalPos, const NodeFilter& filter);

} // namespace orvane::editor
