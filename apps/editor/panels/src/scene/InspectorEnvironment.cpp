// The inspector's environment view: the scene's environment settings as the scene
// library lists them, a section per group, each row an undoable edit named after its
// label.

#include <orvane/panels/InspectorPanel.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/EnvironmentFields.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/Section.h>

#include "InspectorForm.h"

namespace orvane::editor {

namespace {

// Both members point at text they don't own, which holds here because the table is filled with
// literals.
struct GroupIcon {
    std::string_view group;
    const char* icon;
};

constexpr GroupIcon kGroupIcons[] = {
    {"Sky and Ambient", "sun"},
    {"Environment Map", "sphere"},
    {"Atmosphere", "sparkle"},
    {"Post Processing", "chart"},
};

// The theme icon name of a group's section ("settings" for the unlisted ones).
QString groupIconName(std::string_view group)
{
    // The match is exact, case and spaces included, so a group renamed in the scene library
    // without its row here falls back to "settings".
    const auto* found = std::find_if(std::begin(kGroupIcons), std::end(kGroupIcons),
                                     [group](const GroupIcon& row) { return row.group == group; });
    return QString::fromLatin1(found != std::end(kGroupIcons) ? found->icon : "settings");
}

} // namespace

void InspectorPanel::buildEnvironment()
{
    auto* title = new QLabel(tr("Scene Environment"));
    title->setObjectName(QStringLiteral("environmentTitle"));
    contentLayout_->addWidget(title);
    auto* hint = new QLabel(tr("Nothing selected. These settings apply to the whole scene."));
    hint->setWordWrap(true);
    hint->setProperty(app::theme::kMuted, true);
    contentLayout_->addWidget(hint);

    // `group` and `form` carry the open section from one setting to the next, and null means that
    // none is open yet.
    const std::string* group = nullptr;
    QFormLayout* form = nullptr;
    for (const EnvironmentFieldDesc& setting : environmentFields()) {
        // Only the previous setting's group is compared, so a group's settings must be adjacent in
        // the list: groups A, A, B, A would give three sections, with A twice.
        if (group == nullptr || *group != setting.group) {
            group = &setting.group;
            auto* section = new Section(tr(group->c_str()), app::theme::icon(groupIconName(*group)), false, nullptr);
            form = makeFieldForm(section->body());
            contentLayout_->addWidget(section);
        }
        const QString label = tr(setting.field.label.c_str());
        // Runs long after this loop and holds `setting` by reference, so the descriptors must
        // outlive the rows. The scene is asked for on each call, since it may have been replaced
        // or closed since the row was built.
        const auto getter = [this, &setting] {
            const Scene* scene = context_.scene();
            return scene != nullptr ? setting.get(scene->environment()) : neutralFieldValue(setting.field.kind);
        };
        // The label is copied because it names the edit later, when the loop's local is gone; the
        // inner function likewise takes its own copy of the value.
        const auto setter = [this, &setting, label](const FieldValue& value) {
            context_.setEnvironment(label,
                                    [&setting, value](EnvironmentSettings& settings) { setting.set(settings, value); });
        };
        // The row shares `refreshers_`, which refreshValues runs on the panel's timer and
        // startContent empties before the next build.
        form->addRow(makeRowLabel(label), createFieldEditor(setting.field, getter, setter, refreshers_, pickAsset_));
    }
}

} // namespace orvane::editor
