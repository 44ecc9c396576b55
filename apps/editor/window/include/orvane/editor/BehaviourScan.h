#pragma once

// Which native behaviours a C++ source declares, read from its text the way a user
// wrote it (no preprocessing): every ORVANE_BEHAVIOUR(Name) outside comments. Used to
// attach the behaviour of a source file dropped onto an entity. Linear in the text,
// no recursion, so any file can be scanned. Pure functions; thread-safe.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/editor/Export.h>

namespace orvane::editor {

// The declared class names in order of appearance; comments (// to the line end and
// /* to the next */) are skipped.
ORVANE_EDITOR_API std::vector<std::string> declaredBehaviours(std::string_view source);

// The names declared in a file: read only when it is a regular file (a pipe or device
// given a source's name would block or never end), and only its first 16 MiB; a file
// that cannot be read declares none.
ORVANE_EDITOR_API std::vector<std::string> behavioursDeclaredIn(const std::filesystem::path& file);

// The behaviour a file attaches: the declared one named like the file (its complete
// base name, case-sensitive), else the first; empty when none is declared.
ORVANE_EDITOR_API std::string chosenBehaviour(const std::vector<std::string>& declared, std::string_view fileBaseName);

} // namespace orvane::editor
