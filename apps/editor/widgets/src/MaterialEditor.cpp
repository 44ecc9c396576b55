/*
 * Builds a form for one material file from a table of fields and saves the file after each edit
 * that goes through. The constructor turns each table entry into a label and an editor whose
 * callbacks read and write one shared record, material_, which reload() fills from disk. An edit
 * enters through change(), which compares the file's stamp with the remembered one before it
 * applies the edit and calls write(). Between calls, stamp_ tells whether the file moved on,
 * loaded_ whether it could be read, and unsaved_ whether the last save failed.
 */
#include <orvane/widgets/MaterialEditor.h>

#include <utility>

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/core/FileSystem.h>

namespace orvane::editor {

namespace {

// A material file is a few hundred bytes.
constexpr std::uint64_t kMaxMaterialBytes = std::uint64_t{1} << 20;

// Ties a row's description to a getter and a setter that take the record as an argument, so the
// table holds no material of its own and one table serves every editor.
struct MaterialField {
    FieldDesc desc;
    std::function<FieldValue(const MaterialAsset&)> get;
    std::function<void(MaterialAsset&, const FieldValue&)> set;
};

// One row over a member of the record; a value of another alternative is ignored.
template <typename V>
MaterialField materialRow(V MaterialAsset::*member, const char* key, const char* label, FieldKind kind, float min,
                          float max, float step, std::vector<std::string> options = {})
{
    MaterialField field;
    field.desc.key = key;
    field.desc.label = label;
    field.desc.kind = kind;
    field.desc.min = min;
    field.desc.max = max;
    field.desc.step = step;
    field.desc.options = std::move(options);
    // The member pointer is captured by value, so both callbacks stay usable after this function
    // returns.
    field.get = [member](const MaterialAsset& material) { return FieldValue(material.*member); };
    field.set = [member](MaterialAsset& material, const FieldValue& value) {
        if (const V* given = std::get_if<V>(&value)) {
            material.*member = *given;
        }
    };
    return field;
}

// A map of the material: an image, or one inside a glTF model.
MaterialField textureRow(std::string MaterialAsset::*member, const char* key, const char* label)
{
    MaterialField field = materialRow(member, key, label, FieldKind::Asset, 0.0f, 1.0f, 0.01f);
    field.desc.assetKind = AssetKind::Texture;
    return field;
}

// Built on the first call and then kept; its order is the order of the form's rows. The labels are
// only marked for translation here, and the constructor's tr() looks them up.
const std::vector<MaterialField>& materialFields()
{
    using M = MaterialAsset;
    static const std::vector<MaterialField> fields = {
        materialRow(&M::baseColor, "baseColor", QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Base Color"),
                    FieldKind::Color, 0.0f, 1.0f, 0.01f),
        materialRow(&M::metallic, "metallic", QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Metallic"),
                    FieldKind::Float, 0.0f, 1.0f, 0.01f),
        materialRow(&M::roughness, "roughness", QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Roughness"),
                    FieldKind::Float, 0.02f, 1.0f, 0.01f),
        materialRow(&M::emissive, "emissive", QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Emissive"),
                    FieldKind::Color, 0.0f, 1.0f, 0.01f),
        materialRow(&M::emissiveStrength, "emissiveStrength",
                    QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Emissive Strength"), FieldKind::Float, 0.0f,
                    1000.0f, 0.1f),
        materialRow(&M::pattern, "pattern", QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Pattern"),
                    FieldKind::Enum, 0.0f, 0.0f, 0.0f, {"None", "Grid", "Checker"}),
        textureRow(&M::baseColorTexture, "baseColorTexture",
                   QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Base Color Map")),
        textureRow(&M::metallicRoughnessTexture, "metallicRoughnessTexture",
                   QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Metal/Rough Map")),
        textureRow(&M::normalTexture, "normalTexture",
                   QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Normal Map")),
        textureRow(&M::emissiveTexture, "emissiveTexture",
                   QT_TRANSLATE_NOOP("orvane::editor::MaterialEditor", "Emissive Map")),
    };
    return fields;
}

} // namespace

MaterialEditor::MaterialEditor(QString projectRoot, QString path, std::string key, AssetLibrary* library,
                               const AssetPicker& pickAsset, QWidget* parent)
    : QWidget(parent),
      projectRoot_(std::move(projectRoot)),
      path_(std::move(path)),
      key_(std::move(key)),
      library_(library)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    error_ = app::errorLine();
    layout->addWidget(error_);
    auto* form = new QFormLayout();
    form->setContentsMargins(8, 8, 4, 4);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);

    // The callbacks below keep a reference to `field`. That holds because it names an element of
    // the static table, not a copy made for the loop.
    for (const MaterialField& field : materialFields()) {
        auto* label = new QLabel(tr(field.desc.label.c_str()), this);
        label->setProperty(app::theme::kMuted, true);
        label->setMinimumWidth(92);
        QWidget* editor = createFieldEditor(
            field.desc, [this, &field] { return field.get(material_); },
            [this, &field](const FieldValue& value) {
                change([&field, &value](MaterialAsset& material) { field.set(material, value); });
            },
            refreshers_, pickAsset);
        rows_.push_back(editor);
        form->addRow(label, editor);
    }
    // Comes last because it uses error_, rows_ and refreshers_, which the steps above fill.
    reload();
}

MaterialEditor::~MaterialEditor() = default;

void MaterialEditor::reload()
{
    const std::filesystem::path file = app::toPath(path_);
    // Taken before the read: if the file is replaced in between, the older stamp is remembered and
    // the next change() sees a difference. Taken afterwards, it would hide that the record is
    // stale.
    stamp_ = fs::stampOf(file);
    const Result<std::string> text = fs::readProjectFile(app::toPath(projectRoot_), file, kMaxMaterialBytes);
    auto result = text ? readMaterial(*text, file) : Result<MaterialAsset>(std::unexpected(text.error()));
    loaded_ = result.has_value();
    // A failed read leaves material_ and unsaved_ as they were; loaded_ alone then keeps write()
    // from saving.
    if (loaded_) {
        material_ = std::move(*result);
        unsaved_ = false;
        error_->hide();
    } else {
        error_->setText(tr("Cannot read this material: %1").arg(QString::fromStdString(result.error().message)));
        error_->show();
    }
    // Every time: a later failing reload must lock the rows, a later good one free them.
    for (QWidget* row : rows_) {
        row->setEnabled(loaded_);
    }
    showState();
}

void MaterialEditor::change(const std::function<void(MaterialAsset&)>& apply)
{
    const fs::FileStamp now = fs::stampOf(app::toPath(path_));
    // A file that has vanished raises no question: the edit goes on to write(). When the stamp
    // differs and nothing is unsaved, the file is reloaded without asking, so a new roughness
    // lands on the newer record and a base color changed outside survives. With unsaved edits the
    // user is asked first, since a reload drops them.
    if (loaded_ && now != stamp_ && now.exists) {
        const app::ChangedOnDiskChoice choice =
            unsaved_ ? app::askChangedOnDisk(this, QFileInfo(path_).fileName()) : app::ChangedOnDiskChoice::Reload;
        if (choice == app::ChangedOnDiskChoice::Cancel) {
            return;
        }
        if (choice == app::ChangedOnDiskChoice::Reload) {
            reload();
        }
    }
    // Works on the record just reloaded or, if the user chose neither to cancel nor to reload, on
    // the one in memory, which then replaces the file's content.
    apply(material_);
    write();
}

void MaterialEditor::write()
{
    // After a failed load material_ does not hold what the file says, and saving it would
    // overwrite that file.
    if (!loaded_) {
        return;
    }
    const std::filesystem::path file = app::toPath(path_);
    const Result<void> saved = saveMaterial(material_, app::toPath(projectRoot_), file);
    if (!saved) {
        // The record keeps the edit, so the next change() saves it along with the new one unless a
        // reload replaces it first.
        unsaved_ = true;
        error_->setText(QString::fromStdString(saved.error().message));
        error_->show();
        return;
    }
    // Without the new stamp, the next edit would take this save for a change made outside.
    stamp_ = fs::stampOf(file);
    unsaved_ = false;
    error_->hide();
    if (library_ != nullptr) {
        library_->reloadMaterial(key_);
    }
    // A chosen or cleared texture shows at once; rows being edited skip themselves.
    showState();
    emit changed();
}

void MaterialEditor::showState()
{
    for (const auto& refresh : refreshers_) {
        refresh();
    }
}

} // namespace orvane::editor
