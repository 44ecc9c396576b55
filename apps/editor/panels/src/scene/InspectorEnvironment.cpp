// The inspector's environment view: the scene's environment settings in four groups,
// each row an undoable edit named after its label.

#include <orvane/panels/InspectorPanel.h>

#include <vector>

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/Section.h>

#include "InspectorForm.h"

namespace orvane::editor {

namespace {

struct EnvField {
    const char* label;
    FieldDesc desc; // kind, range, step and asset kind; lives as long as the table
    std::function<FieldValue(const EnvironmentSettings&)> get;
    std::function<void(EnvironmentSettings&, const FieldValue&)> set;
};

struct EnvGroup {
    const char* title;
    const char* icon;
    std::vector<EnvField> rows;
};

template <typename V>
EnvField envRow(V EnvironmentSettings::*member, const char* label, FieldKind kind, float min, float max, float step,
                AssetKind assetKind = AssetKind::None)
{
    EnvField row{label, {}, {}, {}};
    row.desc.label = label;
    row.desc.kind = kind;
    row.desc.assetKind = assetKind;
    if (kind == FieldKind::Float || kind == FieldKind::Color) {
        row.desc.min = min;
        row.desc.max = max;
        row.desc.step = step;
    }
    row.get = [member](const EnvironmentSettings& settings) { return FieldValue(settings.*member); };
    row.set = [member](EnvironmentSettings& settings, const FieldValue& value) {
        if (const V* given = std::get_if<V>(&value)) {
            settings.*member = *given;
        }
    };
    return row;
}

#define ENV_LABEL(text) QT_TRANSLATE_NOOP("orvane::editor::InspectorPanel", text)

const std::vector<EnvGroup>& environmentGroups()
{
    using E = EnvironmentSettings;
    constexpr FieldKind colour = FieldKind::Color;
    constexpr FieldKind number = FieldKind::Float;
    static const std::vector<EnvGroup> groups = {
        {ENV_LABEL("Sky and Ambient"), "sun",
         {envRow(&E::skyZenithColor, ENV_LABEL("Zenith"), colour, 0, 1, 0.01f),
          envRow(&E::skyHorizonColor, ENV_LABEL("Horizon"), colour, 0, 1, 0.01f),
          envRow(&E::groundColor, ENV_LABEL("Ground"), colour, 0, 1, 0.01f),
          envRow(&E::ambientIntensity, ENV_LABEL("Ambient"), number, 0, 10, 0.05f)}},
        {ENV_LABEL("Environment Map"), "sphere",
         {envRow(&E::skyTexture, ENV_LABEL("HDR Sky"), FieldKind::Asset, 0, 0, 0,
                 AssetKind::EnvironmentMap),
          envRow(&E::skyIntensity, ENV_LABEL("Intensity"), number, 0, 20, 0.05f),
          envRow(&E::skyRotation, ENV_LABEL("Rotation"), number, -180, 180, 1)}},
        {ENV_LABEL("Atmosphere"), "sparkle",
         {envRow(&E::fogDensity, ENV_LABEL("Fog Density"), number, 0, 0.2f, 0.001f),
          envRow(&E::fogHeightFalloff, ENV_LABEL("Fog Falloff"), number, 0.001f, 2, 0.01f),
          envRow(&E::sunShafts, ENV_LABEL("Sun Shafts"), number, 0, 4, 0.01f),
          envRow(&E::virtualShadowMaps, ENV_LABEL("Virtual Shadow Maps"), FieldKind::Bool, 0, 0, 0)}},
        {ENV_LABEL("Post Processing"), "chart",
         {envRow(&E::exposure, ENV_LABEL("Exposure"), number, 0.01f, 16, 0.05f),
          envRow(&E::bloomIntensity, ENV_LABEL("Bloom"), number, 0, 1, 0.01f),
          envRow(&E::vignette, ENV_LABEL("Vignette"), number, 0, 1, 0.01f),
          envRow(&E::contrast, ENV_LABEL("Contrast"), number, 0.2f, 3, 0.01f),
          envRow(&E::saturation, ENV_LABEL("Saturation"), number, 0, 3, 0.01f),
          envRow(&E::temperature, ENV_LABEL("Temperature"), number, -1, 1, 0.01f),
          envRow(&E::tint, ENV_LABEL("Tint"), number, -1, 1, 0.01f),
          envRow(&E::dofBlur, ENV_LABEL("Depth of Field"), number, 0, 32, 0.5f),
          envRow(&E::focusDistance, ENV_LABEL("Focus Distance"), number, 0.1f, 1000, 0.1f),
          envRow(&E::focusRange, ENV_LABEL("Focus Range"), number, 0.01f, 1000, 0.1f)}},
    };
    return groups;
}

#undef ENV_LABEL

} // namespace

void InspectorPanel::buildEnvironment()
{
    auto* title = new QLabel(tr("Scene Environment"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 11pt; padding: 2px 2px 6px 2px;"));
    contentLayout_->addWidget(title);
    auto* hint = new QLabel(tr("Nothing selected. These settings apply to the whole scene."));
    hint->setWordWrap(true);
    hint->setProperty(app::theme::kMuted, true);
    contentLayout_->addWidget(hint);

    for (const EnvGroup& group : environmentGroups()) {
        auto* section = new Section(tr(group.title), app::theme::icon(QString::fromLatin1(group.icon)), false, nullptr);
        QFormLayout* form = makeFieldForm(section->body());
        for (const EnvField& row : group.rows) {
            const QString label = tr(row.label);
            const auto getter = [this, &row] {
                const Scene* scene = context_.scene();
                return scene != nullptr ? row.get(scene->environment()) : neutralFieldValue(row.desc.kind);
            };
            const auto setter = [this, &row, label](const FieldValue& value) {
                context_.setEnvironment(label, [&row, value](EnvironmentSettings& settings) { row.set(settings, value); });
            };
            form->addRow(makeRowLabel(label), createFieldEditor(row.desc, getter, setter, refreshers_, pickAsset_));
        }
        contentLayout_->addWidget(section);
    }
}

} // namespace orvane::editor
