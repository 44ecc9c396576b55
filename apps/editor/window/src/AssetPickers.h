#pragma once

// The inspector's asset pickers for one project. A field's asset kind chooses its row
// of the picker table (title, filter, destination folder, check); the dialog starts in
// "Content". A file from outside the project is copied into the row's folder first
// (models with their files into "Content/Models"), or refused when the row takes none;
// the copy stays even when the check then refuses the file. The check proves the file
// usable and decides what the field stores: its project-relative path, or a model's
// mesh or image chosen by the user. Nothing is returned when the user cancels, or after
// a message box at the asking widget says why the file cannot be used. Main thread
// only.

#include <filesystem>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include <orvane/assets/Fwd.h>
#include <orvane/editor/Export.h>

class QWidget;

namespace orvane {
class Project;
struct FieldDesc;
} // namespace orvane

namespace orvane::editor {

class ORVANE_EDITOR_API AssetPickers : public QObject {
    Q_OBJECT

public:
    AssetPickers(QObject& owner, const Project& project, AssetLibrary& assets);

    // What the field stores for the file the user chose, or nothing when cancelled or
    // refused.
    std::optional<std::string> pickAsset(QWidget* parent, const FieldDesc& field);

private:
    // The chosen file inside the project (imported into `destination` when it was
    // outside), or nothing.
    std::optional<std::filesystem::path> chooseAssetFile(QWidget* parent, const QString& title, const QString& filter,
                                                         const char* destination);
    // The checks on a file inside the project: what the field stores, or nothing after
    // a message box at `parent` or a cancelled choice.
    std::optional<std::string> checkedHdrImage(QWidget* parent, const std::filesystem::path& file);
    std::optional<std::string> checkedMaterial(QWidget* parent, const std::filesystem::path& file);
    std::optional<std::string> chosenMesh(QWidget* parent, const std::filesystem::path& file);
    std::optional<std::string> chosenImage(QWidget* parent, const std::filesystem::path& file);
    // The index of the entry the user chose among a model's items, or -1 when cancelled.
    int chooseInModel(QWidget* parent, const QString& title, const QString& label, const QStringList& names);

    const Project& project_;
    AssetLibrary& assets_;
};

} // namespace orvane::editor
