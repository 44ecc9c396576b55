/*
 * Holds the constant table of asset pickers and looks a row up by asset kind. The texts are stored
 * untranslated and become the user's language only when AssetPickers passes them to tr.
 */
#include "AssetPickerTable.h"

#include <QtGlobal>

namespace orvane::editor {

namespace {

// Only marks the text for translation and leaves it as it is. The context must stay the full class
// name of AssetPickers, or its tr calls would not find the translations.
#define PICKER_TEXT(text) QT_TRANSLATE_NOOP("orvane::editor::AssetPickers", text)

constexpr AssetPickerRow kAssetPickers[] = {
    {AssetKind::Mesh, PICKER_TEXT("Choose Mesh"), PICKER_TEXT("glTF 2.0 models (*.glb *.gltf)"), "Content/Models",
     AssetCheck::ModelMesh},
    {AssetKind::Texture, PICKER_TEXT("Choose Texture"),
     PICKER_TEXT("Images (*.png *.jpg *.jpeg *.tga *.bmp);;Images inside a glTF model (*.glb *.gltf)"),
     "Content/Textures", AssetCheck::Image},
    {AssetKind::Material, PICKER_TEXT("Choose Material"), PICKER_TEXT("Materials (*.omat)"), "Content/Materials",
     AssetCheck::Material},
    {AssetKind::EnvironmentMap, PICKER_TEXT("Choose HDR Environment"),
     PICKER_TEXT("Radiance HDR, equirectangular (*.hdr)"), "Content/Textures", AssetCheck::HdrImage},
    {AssetKind::Sound, PICKER_TEXT("Choose Sound"), PICKER_TEXT("Sounds (*.wav *.flac *.mp3)"), "Content/Audio",
     AssetCheck::None},
    {AssetKind::Timeline, PICKER_TEXT("Choose Timeline"), PICKER_TEXT("Timelines (*.otimeline)"), nullptr,
     AssetCheck::None},
    {AssetKind::AnimatorController, PICKER_TEXT("Choose Animator Controller"),
     PICKER_TEXT("Animator Controllers (*.oanim)"), nullptr, AssetCheck::None},
};

#undef PICKER_TEXT

} // namespace

const AssetPickerRow* assetPickerFor(AssetKind kind)
{
    // The first matching row wins, so a kind should have one row. The pointer refers to static
    // data and stays valid.
    for (const AssetPickerRow& row : kAssetPickers) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace orvane::editor
