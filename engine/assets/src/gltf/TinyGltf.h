#pragma once

// The one door to tinygltf. It turns the structural JSON of a glTF file (without
// buffers and images, which the importer reads itself) into tinygltf's records;
// it never touches a file.
//
// The JSON arrives parsed: the importer has parsed and checked it already, so it
// is handed to tinygltf's own section readers instead of being printed and parsed
// a second time. The sections are read in the order, and refused on the same
// grounds, as tinygltf's loader reads them from text.

#include <nlohmann/json_fwd.hpp>
#include <tiny_gltf.h>

namespace orvane::gltf {

// False when tinygltf refuses the document (a missing required property, a
// value of the wrong type, an unknown accessor type ...). `root` must be an
// object without "buffers" and "images".
bool parseStructure(const nlohmann::json& root, tinygltf::Model& model);

} // namespace orvane::gltf
