// The asset picker table against the descriptions the inspector shows: every asset
// field names a kind of asset that has a picker, so a new field described without its
// kind fails here instead of opening no dialog.

#include "AssetPickerTable.h"

#include <string>

#include <gtest/gtest.h>

#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/EnvironmentFields.h>

namespace orvane::editor {
namespace {

void expectPickerFits(const std::string& name, const FieldDesc& field, int& assets)
{
    SCOPED_TRACE(name);
    if (field.kind != FieldKind::Asset) {
        EXPECT_EQ(field.assetKind, AssetKind::None) << "an asset kind on a field that holds no asset";
        return;
    }
    ++assets;
    EXPECT_NE(assetPickerFor(field.assetKind), nullptr) << "no picker for the field's asset kind";
}

TEST(AssetPickerTable, EveryDescribedAssetFieldHasAPicker)
{
    int assets = 0;
    for (const ComponentDesc& component : ComponentRegistry::builtin().components()) {
        for (const FieldDesc& field : component.fields) {
            expectPickerFits(component.key + "." + field.key, field, assets);
        }
    }
    for (const EnvironmentFieldDesc& setting : environmentFields()) {
        expectPickerFits("environment." + setting.field.key, setting.field, assets);
    }
    EXPECT_GT(assets, 0);
}

} // namespace
} // namespace orvane::editor
