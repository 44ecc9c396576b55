#pragma once

// The form that edits one material file: its ten values as field-editor rows, each
// change saved to the file at once (no undo; material files are not part of the
// scene). After a save the asset library forgets its cached copy under the key, so
// the next request reads the new file, and changed() is emitted.
//
// The file is read through the project's checked reader (a regular file inside the
// project, of a material's size) and written through a temporary file to where its
// path leads inside the project. Other programs may change it while it is shown: the
// form has no edits of its own between changes, so a change finds the file changed
// on disk since it was read, reads it again and applies itself to that, keeping the
// other program's values. Only after a failed save, when the form holds an edit the
// file lacks, does it ask instead (overwrite, reload, cancel).
//
// A file that cannot be read shows "Cannot read this material: <reason>" above the
// form and disables the rows, which then show the last good (at first the default)
// values; nothing is written until a reload succeeds. A failed save shows its reason
// there and keeps the edit in memory; the next good save or load hides it.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/FileStamp.h>
#include <orvane/widgets/Export.h>
#include <orvane/widgets/FieldEditor.h>

class QLabel;

namespace orvane {
class AssetLibrary;
}

namespace orvane::editor {

class ORVANE_WIDGETS_API MaterialEditor : public QWidget {
    Q_OBJECT

public:
    // `path` is a file inside `projectRoot`; `library` may be null (files are still
    // written) and must outlive the editor.
    MaterialEditor(QString projectRoot, QString path, std::string key, AssetLibrary* library,
                   const AssetPicker& pickAsset, QWidget* parent);
    ~MaterialEditor() override;

    // Reads the file again, shows its values and enables the rows when it could.
    void reload();
    bool isLoaded() const { return loaded_; }
    const MaterialAsset& material() const { return material_; }
    QLabel* errorLabel() const { return error_; }

signals:
    void changed();

private:
    // Applies one row's change to the file as it is on disk now.
    void change(const std::function<void(MaterialAsset&)>& apply);
    void write();
    void showState();

    QString projectRoot_;
    QString path_;
    orvane::fs::FileStamp stamp_; // the file as it was just before it was read or written
    bool unsaved_ = false; // the last save failed: the form holds an edit the file lacks
    std::string key_;
    AssetLibrary* library_;
    MaterialAsset material_;
    bool loaded_ = false;
    QLabel* error_ = nullptr;
    std::vector<QWidget*> rows_;
    Refreshers refreshers_;
};

} // namespace orvane::editor
