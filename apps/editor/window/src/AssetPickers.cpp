/*
 * Turns a file chosen in a dialog into the text an asset field stores. pickAsset finds the table
 * row for the field's kind, chooseAssetFile yields a file inside the project, importing it if
 * needed, and the row's check then picks the function that tests the file and builds the result.
 * An empty optional travels back unchanged from whichever step stops, and the step that refused a
 * file has by then shown its own message.
 */
#include "AssetPickers.h"

#include <algorithm>

#include <QInputDialog>
#include <QMessageBox>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/assets/AssetFileImport.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/Image.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/Log.h>
#include <orvane/editor/AssetRules.h>
#include <orvane/project/Project.h>
#include <orvane/scene/FieldDesc.h>

#include "AssetPickerTable.h"
#include "ProjectImport.h"

namespace orvane::editor {

namespace {

QString pickerText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The entries of a choice inside a model, one per item in order: its name, or the name
// followed by "#<index>" when it is empty or shared with another item, so that every
// entry names exactly one item.
QStringList choiceLabels(const QStringList& names)
{
    QStringList labels;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool plain = !names[i].isEmpty() && names.count(names[i]) == 1;
        // The index added is the position in the whole list, not among the namesakes: "Body", "",
        // "Lid", "Body" become "Body#0", "#1", "Lid", "Body#3".
        labels.append(plain ? names[i] : QStringLiteral("%1#%2").arg(names[i]).arg(i));
    }
    return labels;
}

} // namespace

// The owner becomes the QObject parent and deletes this object. The project and the library are
// kept as references, so both must outlive it.
AssetPickers::AssetPickers(QObject& owner, const Project& project, AssetLibrary& assets)
    : QObject(&owner),
      project_(project),
      assets_(assets)
{
}

int AssetPickers::chooseInModel(QWidget* parent, const QString& title, const QString& label, const QStringList& names)
{
    const QStringList labels = choiceLabels(names);
    bool ok = false;
    // The list is not editable, so the answer is one of the labels and can be mapped back to its
    // position. That position is the item's index only because choiceLabels keeps the order of the
    // names.
    const QString chosen = QInputDialog::getItem(parent, title, label, labels, 0, false, &ok);
    return ok ? int(labels.indexOf(chosen)) : -1;
}

std::optional<std::string> AssetPickers::pickAsset(QWidget* parent, const FieldDesc& field)
{
    const AssetPickerRow* picker = assetPickerFor(field.assetKind);
    if (picker == nullptr) {
        // A description without its asset kind: nothing the user can mend.
        log::warn("Editor", "no asset picker for field '{}'", field.key);
        return std::nullopt;
    }
    // The row's title and filter are translated here, at the time of use, in this class's context.
    const auto file = chooseAssetFile(parent, tr(picker->title), tr(picker->filter), picker->destination);
    if (!file) {
        return std::nullopt;
    }
    // There is no default case, so a compiler can warn when a new AssetCheck value is not handled.
    // The return after the switch covers a value outside the enumeration.
    switch (picker->check) {
    case AssetCheck::None:
        return project_.relativePath(*file);
    case AssetCheck::HdrImage:
        return checkedHdrImage(parent, *file);
    case AssetCheck::Material:
        return checkedMaterial(parent, *file);
    case AssetCheck::ModelMesh:
        return chosenMesh(parent, *file);
    case AssetCheck::Image:
        return chosenImage(parent, *file);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> AssetPickers::chooseAssetFile(QWidget* parent, const QString& title,
                                                                   const QString& filter, const char* destination)
{
    const QString answer =
        app::askOpenFile(parent, title, QString::fromStdString((project_.rootDir() / "Content").string()), filter);
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    // Made absolute first, so that the test against the project and the import both work on a full
    // path.
    std::filesystem::path file = std::filesystem::absolute(app::toPath(answer));
    if (!isOutsideProject(project_.relativePath(file))) {
        return file;
    }
    // The warning reuses the dialog's title, and nothing has been copied at this point.
    if (destination == nullptr) {
        QMessageBox::warning(parent, title, tr("Choose a file inside the project."));
        return std::nullopt;
    }
    // Models always go with their files into the models folder.
    auto imported =
        importIntoProject(project_, file, project_.rootDir() / (isModelFile(file) ? "Content/Models" : destination));
    if (!imported) {
        app::showPlainMessage(parent, QMessageBox::Critical, tr("Import failed"), pickerText(imported.error().message));
        return std::nullopt;
    }
    // From here on the caller works with the copy inside the project, so the stored path never
    // points at the outside file.
    return *imported;
}

std::optional<std::string> AssetPickers::checkedHdrImage(QWidget* parent, const std::filesystem::path& file)
{
    // The decoded image is dropped at once; only the success of the load matters here.
    if (auto hdr = loadHdrFile(file); !hdr) {
        app::showPlainMessage(parent, QMessageBox::Critical, tr("Cannot use image"), pickerText(hdr.error().message));
        return std::nullopt;
    }
    return project_.relativePath(file);
}

std::optional<std::string> AssetPickers::checkedMaterial(QWidget* parent, const std::filesystem::path& file)
{
    // As with HDR images, the material is loaded just to prove that it can be.
    if (auto material = loadMaterial(file); !material) {
        app::showPlainMessage(parent, QMessageBox::Critical, tr("Cannot use material"),
                              pickerText(material.error().message));
        return std::nullopt;
    }
    return project_.relativePath(file);
}

std::optional<std::string> AssetPickers::chosenMesh(QWidget* parent, const std::filesystem::path& file)
{
    auto model = assets_.model(file);
    if (!model) {
        app::showPlainMessage(parent, QMessageBox::Critical, tr("Cannot use model"), pickerText(model.error().message));
        return std::nullopt;
    }
    // The first record of each file mesh sits at the file's mesh index.
    const std::size_t count = std::min((*model)->meshGroups.size(), (*model)->meshes.size());
    // The smaller of the two sizes keeps every index below it valid in meshes. With 3 groups and 5
    // mesh records, count is 3 and only records 0 to 2 are offered.
    if (count == 0) {
        QMessageBox::critical(parent, tr("Cannot use model"), tr("The file contains no meshes."));
        return std::nullopt;
    }
    int index = 0;
    // A single mesh is taken without asking, as index 0.
    if (count > 1) {
        QStringList names;
        for (std::size_t i = 0; i < count; ++i) {
            names.append(pickerText((*model)->meshes[i].name));
        }
        index = chooseInModel(parent, tr("Choose Mesh"), tr("Mesh"), names);
        if (index < 0) {
            return std::nullopt;
        }
    }
    // The key joins the project-relative path and the mesh index, so the field names one mesh and
    // not the whole model.
    return AssetLibrary::meshKey(project_.relativePath(file), index);
}

std::optional<std::string> AssetPickers::chosenImage(QWidget* parent, const std::filesystem::path& file)
{
    const std::string relative = project_.relativePath(file);
    // A plain image is loaded through the library by its relative path, the same text the field
    // will store. A model file goes on to the choice of one of its images.
    if (!isModelFile(file)) {
        if (auto image = assets_.texture(relative); !image) {
            app::showPlainMessage(parent, QMessageBox::Critical, tr("Cannot use image"),
                                  pickerText(image.error().message));
            return std::nullopt;
        }
        return relative;
    }
    auto model = assets_.model(file);
    if (!model) {
        app::showPlainMessage(parent, QMessageBox::Critical, tr("Cannot use model"), pickerText(model.error().message));
        return std::nullopt;
    }
    if ((*model)->images.empty()) {
        QMessageBox::critical(parent, tr("Cannot use model"), tr("The model contains no images."));
        return std::nullopt;
    }
    QStringList names;
    for (const ImportedImage& image : (*model)->images) {
        names.append(pickerText(image.name));
    }
    // Unlike the mesh choice, this asks even when the model has a single image.
    const int index = chooseInModel(parent, tr("Choose Texture"), tr("Image"), names);
    if (index < 0) {
        return std::nullopt;
    }
    // The index counts in the order of the model's images, because the names were gathered in that
    // order.
    return AssetLibrary::textureKey(relative, index);
}

} // namespace orvane::editor
