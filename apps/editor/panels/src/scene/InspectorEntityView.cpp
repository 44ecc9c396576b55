// The inspector's entity view: header, identifier, one section per component of the
// primary selected entity, and the add-component button.

#include <orvane/panels/InspectorPanel.h>

#include <algorithm>
#include <array>
#include <string_view>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/CancelEditOnEscape.h>
#include <orvane/widgets/LongText.h>
#include <orvane/widgets/Section.h>

#include "AddComponentMenu.h"
#include "InspectorForm.h"

namespace orvane::editor {

namespace {

// The Mesh Renderer fields that a material file sets instead.
bool materialDriven(std::string_view key)
{
    static constexpr std::array<std::string_view, 10> keys{
        "baseColor",        "metallic",       "roughness",        "emissive",
        "emissiveStrength", "pattern",        "baseColorTexture", "metallicRoughnessTexture",
        "normalTexture",    "emissiveTexture"};
    // The match is exact. A field that materials set but that is missing from the list would stay
    // editable beside a material.
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// For a vector edit of several entities: each keeps its own components except those
// the user changed on the shown (primary) value.
std::function<FieldValue(const FieldValue&)> changedComponents(const FieldValue& shown, const FieldValue& edited)
{
    // std::get throws for any other type, so both values must hold a vec3; the setter in
    // buildEntity calls this only for Vec3 and Color fields.
    const glm::vec3 before = std::get<glm::vec3>(shown);
    const glm::vec3 after = std::get<glm::vec3>(edited);
    // Captured by value, since the returned function may run after the arguments are gone.
    return [before, after](const FieldValue& current) {
        const glm::vec3* own = std::get_if<glm::vec3>(&current);
        // An entity whose value is no vector has no components to keep and takes the edited value
        // whole.
        if (own == nullptr) {
            return FieldValue(after);
        }
        glm::vec3 result = *own;
        for (int i = 0; i < 3; ++i) {
            // If the primary shows (1, 2, 3) and the user makes it (1, 5, 3), an entity with (7,
            // 8, 9) becomes (7, 5, 9). The comparison is exact, so even a tiny difference counts
            // as a change.
            if (after[i] != before[i]) {
                result[i] = after[i];
            }
        }
        return FieldValue(result);
    };
}

} // namespace

// Fills contentLayout_ from top to bottom and needs a scene and a selected entity, as it
// dereferences the scene unchecked. The callbacks keep the identifier instead of the Entity and
// look it up again when they run, because the scene may have been replaced or the entity removed
// by then.
void InspectorPanel::buildEntity()
{
    Scene& scene = *context_.scene();
    const Entity entity = context_.selectedEntity();
    const Uuid id = scene.uuidOf(entity);

    auto* header = new QWidget();
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(2, 2, 2, 6);
    auto* icon = new QLabel(header);
    icon->setPixmap(entityIcon(scene, entity).pixmap(22, 22));
    headerLayout->addWidget(icon);
    nameEdit_ = new QLineEdit(header);
    nameEdit_->setReadOnly(!showWholeOrCut(*nameEdit_, scene.nameOf(entity)));
    nameEdit_->setObjectName(QStringLiteral("entityName"));
    headerLayout->addWidget(nameEdit_, 1);
    contentLayout_->addWidget(header);

    auto* identifier = new QLabel(QStringLiteral("UUID  %1").arg(QString::fromStdString(id.toString())));
    identifier->setProperty(app::theme::kMuted, true);
    identifier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identifier->setObjectName(QStringLiteral("entityId"));
    contentLayout_->addWidget(identifier);

    const auto selected = static_cast<int>(context_.selection().size());
    // The same limit of two at which the field setter below switches from one entity to the whole
    // selection.
    if (selected >= 2) {
        auto* note =
            new QLabel(tr("%n entities selected: changes apply to all of them that have the component.", "", selected));
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("selectionNote"));
        note->setProperty(app::theme::kWarning, true);
        contentLayout_->addWidget(note);
    }

    // A local copy of the pointer ties the callbacks to this very line edit, even after a later
    // build has stored another one in the member.
    QLineEdit* nameEdit = nameEdit_;
    // A name too long for the line shows cut and read-only: leaving it renames nothing.
    connect(nameEdit, &QLineEdit::editingFinished, this, [this, id, nameEdit] {
        // editingFinished comes on Return and also when the line merely loses the focus, so a cut
        // name would otherwise replace the full one just by clicking elsewhere.
        if (!nameEdit->isReadOnly()) {
            context_.renameEntity(id, nameEdit->text());
        }
    });
    cancelEditOnEscape(*nameEdit, [this, id, nameEdit] {
        const Scene* current = context_.scene();
        // Escape restores the name the scene has now, not the one from when the view was built.
        // That name may fit where the old one did not, so read-only is decided again; with the
        // entity gone the line stays as it is.
        const Entity shown = current != nullptr ? current->findByUuid(id) : Entity(nullEntity);
        if (shown != nullEntity) {
            nameEdit->setReadOnly(!showWholeOrCut(*nameEdit, current->nameOf(shown)));
        }
    });

    const ComponentRegistry& registry = ComponentRegistry::builtin();
    std::vector<AddComponentMenu::Entry> offered;
    for (const ComponentDesc& component : registry.components()) {
        if (!component.has(scene.registry(), entity)) {
            // A component that is neither present nor addable appears nowhere in the view.
            if (component.addable) {
                offered.push_back({QString::fromStdString(component.key), QString::fromStdString(component.displayName),
                                   QString::fromStdString(component.category)});
            }
            continue;
        }
        auto* section = new Section(QString::fromStdString(component.displayName),
                                    app::theme::icon(componentIconName(component.key)), component.removable, nullptr);
        section->setObjectName(QString::fromStdString(component.key));
        QFormLayout* form = makeFieldForm(section->body());
        // This pointer into the registry is used only while building. No callback captures it,
        // since changes to the scene may move or remove the component.
        const MeshRendererComponent* mesh =
            component.key == "MeshRenderer" ? scene.registry().tryGet<MeshRendererComponent>(entity) : nullptr;
        const bool hasMaterial = mesh != nullptr && !mesh->material.empty();
        for (const FieldDesc& field : component.fields) {
            // The component and field are captured by reference, so the registry's descriptions
            // must outlive the editors built here.
            const auto getter = [this, id, &component, &field] {
                const Scene* current = context_.scene();
                const Entity target = current != nullptr ? current->findByUuid(id) : nullEntity;
                if (target == nullEntity) {
                    // An editor can still ask for its value after the entity has gone; it then
                    // gets a neutral one of the right kind.
                    return neutralFieldValue(field.kind);
                }
                return field.get(current->registry(), target);
            };
            const bool vector = field.kind == FieldKind::Vec3 || field.kind == FieldKind::Color;
            const auto setter = [this, id, &component, &field, getter, vector](const FieldValue& value) {
                // The selection is counted at the time of the edit, not of the build.
                if (context_.selection().size() < 2) {
                    context_.setField(id, component, field, value);
                } else if (vector) {
                    // getter() runs before anything is written, so it still returns the primary's
                    // old value; read after the write it would equal the new one, and no component
                    // would count as changed.
                    context_.setFieldOnSelection(component, field, changedComponents(getter(), value));
                } else {
                    context_.setFieldOnSelection(component, field, value);
                }
                if (field.assetKind == AssetKind::Material) {
                    // The material rows and section follow the new material, after this
                    // signal has returned.
                    QTimer::singleShot(0, this, &InspectorPanel::rebuild);
                }
            };
            QWidget* editor = createFieldEditor(field, getter, setter, refreshers_, pickAsset_);
            if (hasMaterial && materialDriven(field.key)) {
                // Disabled and not left out: the row still shows the value stored in the
                // component.
                editor->setEnabled(false);
                editor->setToolTip(tr("Set by the material"));
            }
            form->addRow(makeRowLabel(QString::fromStdString(field.label)), editor);
        }
        connect(section, &Section::removeRequested, this,
                [this, id, &component] { context_.removeComponent(id, component); });
        contentLayout_->addWidget(section);
        // Added right after the Mesh Renderer's section, so the material's fields stand below the
        // component that uses it.
        if (hasMaterial && library_ != nullptr) {
            contentLayout_->addWidget(materialSection(mesh->material));
        }
    }

    auto* add = new QPushButton(app::theme::icon(QStringLiteral("plus")), tr("Add Component"));
    // Has to be read before the next line moves the list into the menu.
    add->setEnabled(!offered.empty());
    auto* menu = new AddComponentMenu(std::move(offered), add);
    add->setMenu(menu);
    connect(menu, &AddComponentMenu::chosen, this, [this, id](const QString& key) {
        // The menu hands back only a key, so the description is looked up again; an unknown key
        // gives null and adds nothing.
        if (const ComponentDesc* component = ComponentRegistry::builtin().find(key.toStdString())) {
            // Added first, since there is no section to show until the entity has the component.
            context_.addComponent(id, *component);
            showSection(key);
        }
    });
    contentLayout_->addSpacing(6);
    contentLayout_->addWidget(add);
}

} // namespace orvane::editor
