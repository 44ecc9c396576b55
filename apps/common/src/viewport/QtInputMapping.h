#pragma once

// Qt's key codes and mouse buttons in the engine's terms; nothing for the others.

#include <optional>

#include <Qt>

#include <orvane/appcommon/Export.h>
#include <orvane/input/InputCodes.h>

namespace orvane::app {

ORVANE_APPCOMMON_API std::optional<Key> engineKey(int qtKey);
ORVANE_APPCOMMON_API std::optional<MouseButton> engineButton(Qt::MouseButton button);

} // namespace orvane::app
