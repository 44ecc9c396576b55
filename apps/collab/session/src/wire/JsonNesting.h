#pragma once

// A single linear pass over a JSON text that tells whether its arrays and objects
// nest at most maxDepth deep, without parsing it: brackets inside strings (also after
// escaped quotes) do not count, and closing brackets may take the count below zero
// without harm. Session frames allow 64 levels, datagrams 16; the check bounds the
// recursion of the parser that runs after it. Pure; thread-safe.

#include <QByteArray>

#include <orvane/collab/Export.h>

namespace orvane::collab {

// True also for an empty text.
ORVANE_COLLAB_API bool jsonNestingWithin(const QByteArray& text, int maxDepth);

} // namespace orvane::collab
