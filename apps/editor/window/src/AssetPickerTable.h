#pragma once

// The window's asset pickers, one row per asset kind: the file dialog's title and
// filter, the project folder that a file chosen outside the project is copied into,
// and the check that proves the chosen file usable (which also decides what the field
// stores). An asset field names its kind in its description, so a new field of a
// known kind needs nothing here and a new kind needs one row. Constant data, read
// from any thread.

#include <orvane/editor/Export.h>
#include <orvane/scene/FieldDesc.h>

namespace orvane::editor {

// What the picker checks on the chosen file, and so what the field stores.
enum class AssetCheck {
    None,      // nothing; the file's project-relative path
    HdrImage,  // it decodes as an HDR image; its path
    Material,  // it loads as a material; its path
    ModelMesh, // a glTF model with a mesh, one of them chosen; "<model>#<mesh index>"
    Image,     // an image that loads, or one inside a glTF model; its path or "<model>#tex<image index>"
};

struct AssetPickerRow {
    AssetKind kind;
    const char* title;       // translated in the pickers' context
    const char* filter;      // likewise
    const char* destination; // project-relative; null refuses files from outside the project
    AssetCheck check;
};

// The picker of the kind; null for a kind that has none (AssetKind::None).
ORVANE_EDITOR_API const AssetPickerRow* assetPickerFor(AssetKind kind);

} // namespace orvane::editor
