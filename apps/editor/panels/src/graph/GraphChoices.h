#pragma once

// The fixed choice lists of string inputs that name a key, a mouse button, a gamepad
// button or a gamepad axis, in the order the literal editors offer them.

#include <QStringList>

#include <orvane/script/NodeCatalogue.h>

namespace orvane::editor {

// The list for that editor kind; empty for kinds without a fixed list.
const QStringList& graphChoices(visual::PinHint hint);

} // namespace orvane::editor
