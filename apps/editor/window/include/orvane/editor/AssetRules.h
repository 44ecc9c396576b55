#pragma once

// How the editor treats a file added to the project or the scene, by its kind and its
// place: whether it lies outside the project, whether it is a script, whether the
// viewport takes it in a drop and which project folder an import copies it to.
// Pure functions of the names (no file is touched); thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

#include <orvane/editor/Export.h>

namespace orvane::editor {

// `relative` as Project::relativePath gives it: outside when its first component is
// ".." or when it is empty (the path could not be related to the project). A name
// that merely starts with two dots ("..notes.txt") lies inside.
ORVANE_EDITOR_API bool isOutsideProject(std::string_view relative);

// True when the first component of the forward-slash path `relative` is `folder`.
ORVANE_EDITOR_API bool startsWithFolder(std::string_view relative, std::string_view folder);

// C++ sources and headers: .cpp, .cc, .cxx, .hpp, .h (case ignored).
ORVANE_EDITOR_API bool isCppSourceFile(const std::filesystem::path& file);

// Files an entity runs: C++ sources and headers, Lua scripts (.lua) and visual
// scripts (.ograph), case ignored.
ORVANE_EDITOR_API bool isScriptFile(const std::filesystem::path& file);

// Scripts run by path (.lua, .ograph, case ignored), as opposed to native behaviours.
ORVANE_EDITOR_API bool isScriptRunByPath(const std::filesystem::path& file);

// Files the viewport accepts in a drop: materials, glTF models, prefabs, HDR images
// and script files.
ORVANE_EDITOR_API bool isViewportDropFile(const std::filesystem::path& file);

// The project-relative folder an import of `file` copies it to. `target` is the
// project-relative folder the user dropped into, empty for none: prefabs, HDR images,
// models and other assets go there when given, else to "Content/Prefabs",
// "Content/Textures", "Content/Models" and "Content/Textures"; C++ code goes to
// "Scripts", or to the target when that lies under "Scripts".
ORVANE_EDITOR_API std::string importFolder(const std::filesystem::path& file, std::string_view target);

} // namespace orvane::editor
