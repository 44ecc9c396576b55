// tinygltf's implementation, compiled once, here. It is built without its file
// functions and image decoders: the importer reads every file through our own
// reader and keeps images encoded, so tinygltf only ever sees JSON text.
// Its file writer is compiled too (unused) and needs <fstream> even without
// file functions.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "TinyGltf.h"

#include <climits>
#include <exception>
#include <new>
#include <string>

namespace orvane::gltf {

bool parseStructure(std::string_view json, tinygltf::Model& model)
{
    if (json.size() > UINT_MAX) {
        return false;
    }
    try {
        tinygltf::TinyGLTF loader;
        std::string error;
        std::string warning;
        return loader.LoadASCIIFromString(&model, &error, &warning, json.data(),
                                          static_cast<unsigned int>(json.size()), "", tinygltf::NO_REQUIRE);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvane::gltf
