#pragma once

// The inspector dock. It shows one of four views, decided anew at every rebuild: a
// material file handed to showAsset (its material editor), "No scene loaded", the
// primary selected entity (name, identifier, one section of field rows per component
// with add and remove), or, with nothing selected, the scene's environment settings.
// Every scene edit goes through the editing model, so it is undoable; material files
// are saved at once by their editor and only when they lie inside the project.
//
// Field edits with several entities selected reach every selected entity that has
// the component; renaming and adding or removing components act on the primary.
// Values refresh every 100 ms while visible and when another panel reports changed
// values; structure, selection and scene changes rebuild the view (the old content is
// deleted later, never inside the signal that asked for the rebuild), which is laid
// out whole before it is first drawn; a component added from the view is scrolled
// into sight. Main thread only.

#include <QString>
#include <QWidget>

#include <orvane/panels/Export.h>
#include <orvane/widgets/FieldEditor.h>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace orvane {
class AssetLibrary;
}

namespace orvane::editor {

class EditorContext;

class ORVANE_PANELS_API InspectorPanel : public QWidget {
    Q_OBJECT

public:
    InspectorPanel(EditorContext& context, AssetPicker pickAsset, QWidget* parent = nullptr);
    ~InspectorPanel() override;

    // The open project's library (null for none) and folder; takes effect at the next
    // rebuild.
    void setProject(AssetLibrary* library, QString projectRoot);
    // A ".omat" file shows the material view (again, when already shown); any other
    // file leaves the material view, and does nothing outside it.
    void showAsset(const QString& path);
    const QString& shownAsset() const { return shownAsset_; }

    // The current view's widget; replaced at every rebuild.
    QWidget* content() const { return content_; }

private:
    void rebuild();
    void refreshValues();
    void startContent();
    void showContent();
    // Scrolls the section of the component to view, when the entity has one.
    void showSection(const QString& componentKey);
    void buildEntity();
    void buildEnvironment();
    void buildMaterialAsset();
    QWidget* materialSection(const std::string& materialPath);

    EditorContext& context_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    Refreshers refreshers_;
    AssetPicker pickAsset_;
    AssetLibrary* library_ = nullptr;
    QString projectRoot_;
    QString shownAsset_;
};

} // namespace orvane::editor
