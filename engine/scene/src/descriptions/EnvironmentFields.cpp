// The environment settings' list. A new setting: its member in
// EnvironmentSettings.h and its row here.

#include <orvane/scene/EnvironmentFields.h>

#include <utility>
#include <variant>

namespace orvane {

namespace {

// Makes a row whose get and set capture the member pointer, so callers can read and write a
// setting through FieldValue without knowing its member or type. V is deduced from the member and
// has to be one of the alternatives of FieldValue, because std::get_if<V> does not compile
// otherwise.
template <typename V>
EnvironmentFieldDesc plainSetting(const char* group, V EnvironmentSettings::*member, const char* key, const char* label,
                                  FieldKind kind)
{
    EnvironmentFieldDesc desc;
    desc.group = group;
    desc.field.key = key;
    desc.field.label = label;
    desc.field.kind = kind;
    desc.get = [member](const EnvironmentSettings& settings) { return FieldValue(settings.*member); };
    // A value holding another alternative is ignored: get_if returns null and the setting keeps
    // its old value, with no conversion and no error. Ranges are not applied here either, so a
    // value of the right type is stored as given.
    desc.set = [member](EnvironmentSettings& settings, const FieldValue& value) {
        if (const V* given = std::get_if<V>(&value)) {
            settings.*member = *given;
        }
    };
    return desc;
}

// Takes the plain row and passes its field through withRange. The limits end up in the description
// only; the set function is the one from plainSetting and does not clamp.
template <typename V>
EnvironmentFieldDesc rangedSetting(const char* group, V EnvironmentSettings::*member, const char* key,
                                   const char* label, FieldKind kind, float min, float max, float step)
{
    EnvironmentFieldDesc desc = plainSetting(group, member, key, label, kind);
    desc.field = withRange(std::move(desc.field), min, max, step);
    return desc;
}

// The member type is fixed to std::string, so asset settings are held as text. The kind is Asset
// for every such row, and assetKind tells which sort of asset it accepts.
EnvironmentFieldDesc assetSetting(const char* group, std::string EnvironmentSettings::*member, const char* key,
                                  const char* label, AssetKind assetKind)
{
    EnvironmentFieldDesc desc = plainSetting(group, member, key, label, FieldKind::Asset);
    desc.field.assetKind = assetKind;
    return desc;
}

// Rows keep the order written here, with the rows of one group next to each other. Fog falloff,
// exposure, contrast, focus distance and focus range start above zero, so zero is out of range for
// them; rotation, temperature and tint are centred on zero.
std::vector<EnvironmentFieldDesc> buildEnvironmentFields()
{
    using E = EnvironmentSettings;
    constexpr FieldKind colour = FieldKind::Color;
    constexpr FieldKind number = FieldKind::Float;
    // Sharing one constant per group keeps the names identical across its rows, where a misspelt
    // literal would make a separate group name.
    constexpr const char* sky = "Sky and Ambient";
    constexpr const char* map = "Environment Map";
    constexpr const char* atmosphere = "Atmosphere";
    constexpr const char* post = "Post Processing";
    return {
        rangedSetting(sky, &E::skyZenithColor, "skyZenithColor", "Zenith", colour, 0, 1, 0.01f),
        rangedSetting(sky, &E::skyHorizonColor, "skyHorizonColor", "Horizon", colour, 0, 1, 0.01f),
        rangedSetting(sky, &E::groundColor, "groundColor", "Ground", colour, 0, 1, 0.01f),
        rangedSetting(sky, &E::ambientIntensity, "ambientIntensity", "Ambient", number, 0, 10, 0.05f),
        assetSetting(map, &E::skyTexture, "skyTexture", "HDR Sky", AssetKind::EnvironmentMap),
        rangedSetting(map, &E::skyIntensity, "skyIntensity", "Intensity", number, 0, 20, 0.05f),
        rangedSetting(map, &E::skyRotation, "skyRotation", "Rotation", number, -180, 180, 1),
        rangedSetting(atmosphere, &E::fogDensity, "fogDensity", "Fog Density", number, 0, 0.2f, 0.001f),
        rangedSetting(atmosphere, &E::fogHeightFalloff, "fogHeightFalloff", "Fog Falloff", number, 0.001f, 2, 0.01f),
        rangedSetting(atmosphere, &E::sunShafts, "sunShafts", "Sun Shafts", number, 0, 4, 0.01f),
        plainSetting(atmosphere, &E::virtualShadowMaps, "virtualShadowMaps", "Virtual Shadow Maps", FieldKind::Bool),
        rangedSetting(post, &E::exposure, "exposure", "Exposure", number, 0.01f, 16, 0.05f),
        rangedSetting(post, &E::bloomIntensity, "bloomIntensity", "Bloom", number, 0, 1, 0.01f),
        rangedSetting(post, &E::vignette, "vignette", "Vignette", number, 0, 1, 0.01f),
        rangedSetting(post, &E::contrast, "contrast", "Contrast", number, 0.2f, 3, 0.01f),
        rangedSetting(post, &E::saturation, "saturation", "Saturation", number, 0, 3, 0.01f),
        rangedSetting(post, &E::temperature, "temperature", "Temperature", number, -1, 1, 0.01f),
        rangedSetting(post, &E::tint, "tint", "Tint", number, -1, 1, 0.01f),
        rangedSetting(post, &E::dofBlur, "dofBlur", "Depth of Field", number, 0, 32, 0.5f),
        rangedSetting(post, &E::focusDistance, "focusDistance", "Focus Distance", number, 0.1f, 1000, 0.1f),
        rangedSetting(post, &E::focusRange, "focusRange", "Focus Range", number, 0.01f, 1000, 0.1f),
    };
}

} // namespace

// The list is built on the first call; the language runs a static local's initialiser once even
// when several threads arrive together. Later calls return the same vector, so references to its
// rows stay valid.
const std::vector<EnvironmentFieldDesc>& environmentFields()
{
    // Never destroyed, like the component registry: jobs may read it while the
    // process exits.
    static const std::vector<EnvironmentFieldDesc>* const fields =
        new std::vector<EnvironmentFieldDesc>(buildEnvironmentFields());
    return *fields;
}

} // namespace orvane
