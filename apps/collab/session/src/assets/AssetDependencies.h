#pragma once

// Which files a scene, one entity record or a glTF model refers to, so that a session
// peer can fetch the ones it lacks.
//
// referencedAssetFiles reads the entity's "components" object: for each component the
// built-in component registry knows, every asset-path field whose value is a string
// names a file (the part before the first "#"; what follows names something inside
// the file). Each file appears once, in order of first appearance; unknown components,
// members of the wrong type and empty names add nothing. referencedAssetFilesOfScene
// is the union over the document's "entities" array (environment settings are not
// searched).
//
// gltfDependencies lists the "uri" of every "buffers" and then "images" element that
// is not embedded ("data:"), percent-decoded, relative to the model's folder, neither
// cleaned nor made unique. A text that is not a JSON object gives nothing.
//
// receivedModelDependencies applies gltfDependencies to a model that arrived in the
// project: when `path` ends in ".gltf" (any case) and the file below `root` opens
// and is smaller than 64 MiB, each reference is joined to the model's folder and
// cleaned of "." and ".." steps ("Content/Models" and "../tex.png" give
// "Content/tex.png"); otherwise the list is empty.
//
// None of them checks the paths: callers apply isSafeAssetPath. Nothing throws on
// any input. Pure; thread-safe (the registry is read-only once built).

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

ORVANE_COLLAB_API std::vector<std::string> referencedAssetFiles(const nlohmann::json& entity);
ORVANE_COLLAB_API std::vector<std::string> referencedAssetFilesOfScene(const nlohmann::json& scene);
ORVANE_COLLAB_API std::vector<std::string> gltfDependencies(const QByteArray& gltfText);
ORVANE_COLLAB_API std::vector<std::string> receivedModelDependencies(const QString& root, const QString& path);

} // namespace orvane::collab
