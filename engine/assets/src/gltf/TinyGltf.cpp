// tinygltf's implementation, compiled once, here. It is built without its file
// functions and image decoders: the importer reads every file through our own
// reader and keeps images encoded, so tinygltf only ever sees parsed JSON.
// Its file writer is compiled too (unused) and needs <fstream> even without
// file functions.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "TinyGltf.h"

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace orvane::gltf {
namespace {

using Json = nlohmann::json;

// Reads every element of the array `member` (absent or not an array: nothing) with
// `parse`; an element that is not an object, or that `parse` refuses, refuses the
// document, as tinygltf's loader does.
template <typename Item, typename Parse>
bool readSection(const Json& root, const char* member, std::vector<Item>& out, Parse&& parse)
{
    const auto list = root.find(member);
    if (list == root.end() || !list->is_array()) {
        return true;
    }
    // List positions are the indices other sections refer to. That is why a bad element below ends
    // the reading: skipping it would shift those after it.
    out.reserve(list->size());
    for (const Json& element : *list) {
        if (!element.is_object()) {
            return false;
        }
        Item item;
        if (!parse(item, element)) {
            return false;
        }
        // Reached only by accepted items. After a refusal the list still holds the ones before it,
        // so the caller has to discard the result.
        out.push_back(std::move(item));
    }
    return true;
}

// Unlike readSection this refuses nothing: a missing list stays empty, and one bad entry does not
// stop the others from being read.
void readStrings(const Json& root, const char* member, std::vector<std::string>& out)
{
    const auto list = root.find(member);
    if (list == root.end() || !list->is_array()) {
        return;
    }
    for (const Json& element : *list) {
        std::string text;
        tinygltf::GetString(element, text); // not a string: an empty entry, as tinygltf keeps it
        out.push_back(std::move(text));
    }
}

// An indexed primitive's accessor must have a buffer view; buffer views read by
// primitives learn their target.
bool markBufferViewTargets(tinygltf::Model& model)
{
    // Does no range check of its own, so the uses below test the accessor index before they call
    // it.
    const auto viewOf = [&model](int accessor) {
        return model.accessors[static_cast<std::size_t>(accessor)].bufferView;
    };
    // Also turns away -1, which an accessor holds when it has no buffer view.
    const auto isView = [&model](int view) {
        return view >= 0 && static_cast<std::size_t>(view) < model.bufferViews.size();
    };
    // An attribute whose accessor or view does not exist is passed over here, whereas the same
    // problem in the indices refuses the document.
    const auto markAttributes = [&](const std::map<std::string, int>& attributes) {
        for (const auto& [name, accessor] : attributes) {
            if (accessor >= 0 && static_cast<std::size_t>(accessor) < model.accessors.size() &&
                isView(viewOf(accessor))) {
                model.bufferViews[static_cast<std::size_t>(viewOf(accessor))].target = TINYGLTF_TARGET_ARRAY_BUFFER;
            }
        }
    };
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            // -1 marks a primitive without indices, which has nothing to check here.
            if (primitive.indices > -1) {
                if (static_cast<std::size_t>(primitive.indices) >= model.accessors.size() ||
                    !isView(viewOf(primitive.indices))) {
                    return false;
                }
                // The last mark wins: a view that serves both as indices and as an attribute of
                // the same primitive ends up as an array buffer, because attributes are marked
                // afterwards.
                model.bufferViews[static_cast<std::size_t>(viewOf(primitive.indices))].target =
                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
            }
            markAttributes(primitive.attributes);
            // Morph targets map names to accessors just as the main attributes do, so they are
            // marked the same way.
            for (const auto& target : primitive.targets) {
                markAttributes(target);
            }
        }
    }
    return true;
}

// Walks down from the root through the extensions object to the list of lights. A missing or
// mistyped level means the document has no lights and counts as success; only a light that fails
// to parse refuses it.
bool readLights(const Json& root, tinygltf::Model& model, std::string& error)
{
    const auto extensions = root.find("extensions");
    if (extensions == root.end() || !extensions->is_object()) {
        return true;
    }
    const auto punctual = extensions->find("KHR_lights_punctual");
    if (punctual == extensions->end() || !punctual->is_object()) {
        return true;
    }
    const auto lights = punctual->find("lights");
    if (lights == punctual->end() || !lights->is_array()) {
        return true;
    }
    for (const Json& element : *lights) {
        tinygltf::Light light;
        if (!tinygltf::ParseLight(&light, &error, element, false)) {
            return false;
        }
        // Lights are appended in document order, so a light's position in this list is its index
        // in the file.
        model.lights.push_back(std::move(light));
    }
    return true;
}

// Fills the model section by section and stops at the first one that is refused. Buffers and
// images are not read here; the image stage takes them from context.buffers and context.document.
bool readModel(const Json& root, tinygltf::Model& model)
{
    std::string error; // tinygltf's own texts; the importer reports "invalid glTF"
    constexpr bool kKeepJson = false;
    // The result is ignored, so a missing or odd asset block does not refuse the document. The
    // generator text that detectSketchUpUnits searches comes from here.
    if (const auto asset = root.find("asset"); asset != root.end() && asset->is_object()) {
        tinygltf::ParseAsset(&model.asset, &error, *asset, kKeepJson);
    }
    readStrings(root, "extensionsUsed", model.extensionsUsed);
    readStrings(root, "extensionsRequired", model.extensionsRequired);

    // The order matters: marking the targets needs buffer views, accessors and meshes in place,
    // and && ends the chain at the first failure, so it never runs on a half-read set.
    const bool sections = readSection(root, "bufferViews", model.bufferViews,
                                      [&](tinygltf::BufferView& view, const Json& o) {
                                          return tinygltf::ParseBufferView(&view, &error, o, kKeepJson);
                                      }) &&
                          readSection(root, "accessors", model.accessors,
                                      [&](tinygltf::Accessor& accessor, const Json& o) {
                                          return tinygltf::ParseAccessor(&accessor, &error, o, kKeepJson);
                                      }) &&
                          readSection(root, "meshes", model.meshes,
                                      [&](tinygltf::Mesh& mesh, const Json& o) {
                                          // The mesh parser is handed the model too, which by then
                                          // holds the buffer views and accessors.
                                          return tinygltf::ParseMesh(&mesh, &model, &error, o, kKeepJson);
                                      }) &&
                          markBufferViewTargets(model) &&
                          readSection(root, "nodes", model.nodes,
                                      [&](tinygltf::Node& node, const Json& o) {
                                          return tinygltf::ParseNode(&node, &error, o, kKeepJson);
                                      }) &&
                          readSection(root, "scenes", model.scenes, [&](tinygltf::Scene& scene, const Json& o) {
                              // The results are not looked at, so a scene without nodes or a name
                              // is kept, as an empty or nameless one. Refusing or dropping it
                              // would upset the scene index read below.
                              tinygltf::ParseIntegerArrayProperty(&scene.nodes, &error, o, "nodes", false);
                              tinygltf::ParseStringProperty(&scene.name, &error, o, "name", false);
                              tinygltf::ParseExtensionsProperty(&scene.extensions, &error, o);
                              tinygltf::ParseExtrasProperty(&scene.extras, o);
                              return true;
                          });
    if (!sections) {
        return false;
    }
    // If the member is absent or not an integer, defaultScene stays as a fresh model has it.
    // sceneRoots treats a negative value as no choice and goes on to the first scene.
    if (const auto scene = root.find("scene"); scene != root.end()) {
        int index = -1;
        if (tinygltf::GetInt(*scene, index)) {
            model.defaultScene = index;
        }
    }
    const bool more = readSection(root, "materials", model.materials,
                                  [&](tinygltf::Material& material, const Json& o) {
                                      // The name is optional and its result is ignored;
                                      // importMaterials makes up a numbered one when it is empty.
                                      tinygltf::ParseStringProperty(&material.name, &error, o, "name", false);
                                      return tinygltf::ParseMaterial(&material, &error, o, kKeepJson);
                                  }) &&
                      readSection(root, "textures", model.textures,
                                  [&](tinygltf::Texture& texture, const Json& o) {
                                      return tinygltf::ParseTexture(&texture, &error, o, kKeepJson, std::string());
                                  }) &&
                      readSection(root, "animations", model.animations,
                                  [&](tinygltf::Animation& animation, const Json& o) {
                                      return tinygltf::ParseAnimation(&animation, &error, o, kKeepJson);
                                  }) &&
                      readSection(root, "skins", model.skins,
                                  [&](tinygltf::Skin& skin, const Json& o) {
                                      return tinygltf::ParseSkin(&skin, &error, o, kKeepJson);
                                  }) &&
                      readSection(root, "samplers", model.samplers,
                                  [&](tinygltf::Sampler& sampler, const Json& o) {
                                      return tinygltf::ParseSampler(&sampler, &error, o, kKeepJson);
                                  }) &&
                      readSection(root, "cameras", model.cameras, [&](tinygltf::Camera& camera, const Json& o) {
                          return tinygltf::ParseCamera(&camera, &error, o, kKeepJson);
                      });
    // Covers the second chain as a whole: one refused material, texture, animation, skin, sampler
    // or camera refuses the document.
    if (!more) {
        return false;
    }
    // The root's extensions are kept in generic form as well; readLights then takes the lights
    // from the same JSON object into their own list.
    tinygltf::ParseExtensionsProperty(&model.extensions, &error, root);
    if (!readLights(root, model, error)) {
        return false;
    }
    tinygltf::ParseExtrasProperty(&model.extras, root);
    return true;
}

} // namespace

// Fills the model from JSON that is already parsed. The model may be used only when this returns
// true, since a refusal can leave it partly filled.
bool parseStructure(const Json& root, tinygltf::Model& model)
{
    // The sections are looked up as members of the root, so an array or a plain value cannot be a
    // document.
    if (!root.is_object()) {
        return false;
    }
    try {
        // Starts from a fresh model because the section readers append; contents from an earlier
        // call would shift the indices.
        model = tinygltf::Model();
        return readModel(root, model);
    } catch (const std::bad_alloc&) {
        // This handler must come before the general one, as bad_alloc is itself a std::exception.
        // Otherwise running out of memory would be reported as an invalid document.
        throw;
    } catch (const std::exception&) {
        // Errors thrown while reading, such as the JSON library's type errors, count as a refusal
        // like any other.
        return false;
    }
}

} // namespace orvane::gltf
