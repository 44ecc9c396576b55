#pragma once

// Byte counts as the hub shows them: decimal megabytes with one decimal ("1.2 MB"
// for 1,234,567 bytes). Pure; any thread.

#include <cstdint>

#include <QString>

namespace orvane::app {

QString megabytes(std::int64_t bytes);

} // namespace orvane::app
