#pragma once

// The form that edits one material file: its ten values as field-editor rows, each
// change saved to the file at once (no undo; material files are not part of the
// scene). After a save the asset library forgets its cached copy under the key, so
// the next request reads the new file, and changed() is emitted.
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
    // `library` may be null (files are still written) and must outlive the editor.
    MaterialEditor(QString path, std::string key, AssetLibrary* library, const AssetPicker& pickAsset,
                   QWidget* parent);
    ~MaterialEditor() override;

    // Reads the file again, shows its values and enables the rows when it could.
    void reload();
    bool isLoaded() const { return loaded_; }
    const MaterialAsset& material() const { return material_; }
    QLabel* errorLabel() const { return error_; }

signals:
    void changed();

private:
    void write();
    void showState();

    QString path_;
    std::string key_;
    AssetLibrary* library_;
    MaterialAsset material_;
    bool loaded_ = false;
    QLabel* error_ = nullptr;
    std::vector<QWidget*> rows_;
    Refreshers refreshers_;
};

} // namespace orvane::editor
