/*
 * Finds the asset files that scene data and glTF models refer to, so that a caller can tell which
 * ones to fetch. Entities go through a FileList, which asks the component registry which fields
 * hold assets and gathers each file once; a single entity and a whole scene differ only in how
 * many entities they feed it. Models take another path: their JSON is parsed and the URIs of
 * buffers and images are decoded, then resolved against the model's own folder. Malformed input
 * yields fewer or no files rather than an error. Nothing is shared between calls.
 */
#include "assets/AssetDependencies.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/FieldDesc.h>

namespace orvane::collab {
namespace {

// A model this large is not read for the files it refers to.
constexpr qint64 kLargestExaminedModel = 67'108'864;

// Appends each file once, keeping the order in which they were first seen.
class FileList {
public:
    // Drops everything from the first '#', so "Content/a.gltf#1" and "Content/a.gltf#2" both count
    // as "Content/a.gltf" and give one entry. A reference that starts with '#' names no file and
    // is ignored.
    void add(std::string_view reference)
    {
        std::string file(reference.substr(0, reference.find('#')));
        if (!file.empty() && seen_.insert(file).second) {
            files_.push_back(std::move(file));
        }
    }

    void addEntity(const nlohmann::json& entity)
    {
        const nlohmann::json* components = jsonMember(entity, "components");
        if (components == nullptr || !components->is_object()) {
            return;
        }
        const ComponentRegistry& registry = ComponentRegistry::builtin();
        for (const auto& [key, component] : components->items()) {
            const ComponentDesc* desc = registry.find(key);
            // A component the registry does not know is skipped whole, since only its description
            // tells which fields are assets.
            if (desc == nullptr || !component.is_object()) {
                continue;
            }
            for (const FieldDesc& field : desc->fields) {
                if (field.kind != FieldKind::Asset) {
                    continue;
                }
                // An absent member reads as an empty text, which names no file.
                if (const std::optional<std::string_view> value = jsonTextMember(component, field.key)) {
                    add(*value);
                }
            }
        }
    }

    // Empties the list but not seen_, so a file added again afterwards would be left out: call it
    // once, last.
    std::vector<std::string> take() { return std::move(files_); }

private:
    std::vector<std::string> files_;
    std::unordered_set<std::string> seen_;
};

void appendUris(const nlohmann::json& model, const char* member, std::vector<std::string>& out)
{
    const nlohmann::json* list = JsonObjectReader(model).array(member, JsonMismatch::Keep);
    if (list == nullptr) {
        return;
    }
    for (const nlohmann::json& element : *list) {
        std::string text;
        if (!JsonObjectReader(element).text("uri", text, JsonMismatch::Keep)) {
            continue;
        }
        // A "data:" URI carries its bytes inside the model, so there is no file to fetch.
        if (text.starts_with("data:")) {
            continue;
        }
        // URIs are percent-encoded while file names are not: "my%20skin.png" becomes "my
        // skin.png". fromRawData does not copy, so text has to outlive this statement.
        const QByteArray decoded =
            QByteArray::fromPercentEncoding(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
        out.emplace_back(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    }
}

} // namespace

std::vector<std::string> referencedAssetFiles(const nlohmann::json& entity)
{
    FileList files;
    files.addEntity(entity);
    return files.take();
}

std::vector<std::string> referencedAssetFilesOfScene(const nlohmann::json& scene)
{
    FileList files;
    if (const nlohmann::json* entities = JsonObjectReader(scene).array("entities", JsonMismatch::Keep)) {
        for (const nlohmann::json& entity : *entities) {
            files.addEntity(entity);
        }
    }
    return files.take();
}

std::vector<std::string> gltfDependencies(const QByteArray& gltfText)
{
    // With exceptions off, text that is not JSON gives a discarded value, which fails the
    // is_object test below and leaves the list empty.
    const nlohmann::json model = nlohmann::json::parse(gltfText.constData(), gltfText.constData() + gltfText.size(),
                                                       nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    std::vector<std::string> files;
    if (model.is_object()) {
        // Buffers come before images, and a URI used twice is listed twice, as these do not pass
        // through FileList.
        appendUris(model, "buffers", files);
        appendUris(model, "images", files);
    }
    return files;
}

std::vector<std::string> receivedModelDependencies(const QString& root, const QString& path)
{
    std::vector<std::string> files;
    if (!path.endsWith(QStringLiteral(".gltf"), Qt::CaseInsensitive)) {
        return files;
    }
    QFile model(QDir(root).filePath(path));
    // The size is tested before readAll, which would load the whole file into memory; a model of
    // exactly the limit is already skipped.
    if (!model.open(QIODevice::ReadOnly) || model.size() >= kLargestExaminedModel) {
        return files;
    }
    const QString folder = QFileInfo(path).path();
    for (const std::string& reference : gltfDependencies(model.readAll())) {
        // URIs are relative to the model, the results to the project root: "../tex/b.png" in
        // "Content/models/a.gltf" becomes "Content/tex/b.png".
        files.push_back(QDir::cleanPath(folder + QLatin1Char('/') + QString::fromStdString(reference)).toStdString());
    }
    return files;
}

} // namespace orvane::collab
