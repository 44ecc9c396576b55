#pragma once

// Text from a scene (names, text fields, asset paths) in a line edit. A QLineEdit
// holds at most 32767 characters and drops the rest without a word, so a longer
// text would be cut by merely leaving the field; it would also take the window
// seconds to lay out. Such a text shows cut for display (displayText) in a read-only
// field, and the stored value is left alone. Main thread only.

#include <cstddef>
#include <string_view>

#include <orvane/widgets/Export.h>

#include <QString>

class QLineEdit;

namespace orvane::editor {

// The longest UTF-8 text a line edit takes whole: as many bytes as it holds
// characters, since no character takes fewer bytes than UTF-16 units.
inline constexpr std::size_t kLineEditBytes = 32767;

// What showWholeOrCut puts into a line for `text`.
ORVANE_WIDGETS_API QString lineEditText(std::string_view text);

// Shows `text` in `line`: whole when it fits (kLineEditBytes), else cut, with a
// tooltip that says why. True when whole; a line that edits the value must be
// read-only while it is not.
ORVANE_WIDGETS_API bool showWholeOrCut(QLineEdit& line, std::string_view text);

} // namespace orvane::editor
