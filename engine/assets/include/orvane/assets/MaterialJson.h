#pragma once

// The JSON form of a material, for code that embeds materials in other documents.
// Callers that use these include <nlohmann/json.hpp> and link nlohmann_json.

#include <nlohmann/json_fwd.hpp>

#include <orvane/assets/Export.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/Error.h>

namespace orvane {

// All eleven keys, defaults included; floats widened to doubles, so each is written
// as the shortest text that reads back as the same value.
ORVANE_ASSETS_API nlohmann::json materialToJson(const MaterialAsset& material);

// Reads a parsed document; never throws. Unknown keys and "format" are ignored.
ORVANE_ASSETS_API Result<MaterialAsset> materialFromJson(const nlohmann::json& document);

} // namespace orvane
