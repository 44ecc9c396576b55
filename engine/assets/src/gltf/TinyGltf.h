#pragma once

// The one door to tinygltf. It turns the structural JSON of a glTF file (without
// buffers and images, which the importer reads itself) into tinygltf's records;
// it never touches a file.

#include <string_view>

#include <tiny_gltf.h>

namespace orvane::gltf {

// False when tinygltf refuses the document (a missing required property, a
// value of the wrong type, an unknown accessor type ...).
bool parseStructure(std::string_view json, tinygltf::Model& model);

} // namespace orvane::gltf
