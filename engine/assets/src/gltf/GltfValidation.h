#pragma once

// The checks a glTF file must pass once its buffers are loaded, so that reading
// it can index without bounds checks: buffer views inside their buffers,
// accessors (strides and sparse parts included) inside their views, equal
// attribute counts per primitive, one parent per node and no cycles.

#include <span>

#include <orvane/core/Error.h>

#include "GltfDocument.h"
#include "GltfFiles.h"

namespace orvane::gltf {

// The error text follows "'<file>' failed glTF validation: ".
Result<void> validateDocument(const Document& document, std::span<const BufferData> buffers);

} // namespace orvane::gltf
