/*
 * Builds the small pieces that the inspector's sections are assembled from, and answers two
 * questions for them: which value stands in for a missing one, and whether a material file may be
 * written. The functions keep no state and don't call each other. The widgets they return belong
 * to the layout or parent they are put in. Lookups that find nothing give a usable default instead
 * of failing.
 */
#include "InspectorForm.h"

#include <array>
#include <utility>

#include <QFormLayout>
#include <QLabel>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/ProjectPath.h>

namespace orvane::editor {

QLabel* makeRowLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty(app::theme::kMuted, true);
    // Each section has a form of its own, so a shared minimum lines up the editors across sections
    // as long as no label is wider.
    label->setMinimumWidth(92);
    return label;
}

QFormLayout* makeFieldForm(QWidget* parent)
{
    // Constructing the layout with a parent installs it there, so `parent` must not have a layout
    // yet.
    auto* form = new QFormLayout(parent);
    form->setContentsMargins(8, 8, 4, 4);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QString componentIconName(std::string_view componentKey)
{
    static constexpr std::array<std::pair<std::string_view, const char*>, 8> icons{{
        {"Transform", "entity"},
        {"MeshRenderer", "cube"},
        {"Light", "light"},
        {"Camera", "camera"},
        {"Rotator", "rotate"},
        {"RigidBody", "sparkle"},
        {"Collider", "grid"},
        {"ParticleEmitter", "sparkle"},
    }};
    // Keys are compared exactly and in order; eight entries need no map.
    for (const auto& [key, icon] : icons) {
        if (key == componentKey) {
            return QString::fromLatin1(icon);
        }
    }
    return QStringLiteral("settings");
}

FieldValue neutralFieldValue(FieldKind kind)
{
    // The type returned matters as much as the value: an Enum row gets a 32-bit integer like an
    // Int row, and a Color row a vector like a Vec3 row. Text, Asset and a value outside the
    // enumeration end at the empty string below.
    switch (kind) {
    case FieldKind::Bool:
        return false;
    case FieldKind::Int:
    case FieldKind::Enum:
        return std::int32_t{0};
    case FieldKind::Float:
        return 0.0f;
    case FieldKind::Vec3:
    case FieldKind::Color:
        return glm::vec3(0.0f);
    case FieldKind::Text:
    case FieldKind::Asset:
        break;
    }
    return std::string();
}

bool materialEditable(const QString& projectRoot, const QString& absolutePath)
{
    // An empty root would stand for the working folder: no project, nothing to edit.
    return !projectRoot.isEmpty() && staysInside(app::toPath(absolutePath), app::toPath(projectRoot));
}

} // namespace orvane::editor
