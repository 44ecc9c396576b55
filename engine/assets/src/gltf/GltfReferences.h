#pragma once

// Whether every index in a parsed glTF document points into the list it names,
// and every fixed-size number array has its size. Later stages index without
// further checks.

#include "GltfDocument.h"

namespace orvane::gltf {

bool referencesAreValid(const Document& document);

} // namespace orvane::gltf
