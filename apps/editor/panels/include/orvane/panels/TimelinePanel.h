#pragma once

// The timeline editor: edits one timeline file (".otimeline") at a time, its length
// and its tracks of keys that move an entity, show or hide its mesh, start an
// animation clip, play its sound or send a named event. Keys are set at a playhead
// from the first selected entity's current state; the tree lists tracks and keys and
// deletes them. The preview poses the transform and visible tracks' targets in the
// edited scene at the playhead, outside the undo history, and can play in real time
// (looping); when it ends, every field the preview still shows goes back, while a
// field someone else changed meanwhile keeps its new value.
//
// A document panel: the owner asks about its changes when saving or closing and
// turns the preview off before saving the scene or starting play, so previewed
// values never reach a saved scene or a played copy. Every change the panel makes to
// the scene ends with the editing model's valuesChanged(this). A replaced scene drops
// the preview's records without touching the new scene.
//
// Files are read through the project's checked reader (regular files inside the
// project, a capped size) and written through a temporary file to where the path
// leads inside the project; when the file changed on disk since it was read, saving
// asks first (overwrite, reload, cancel).
//
// Failures: key operations return false without a file, a scene or (except events) a
// selected entity; load and save errors are shown to the user with the reason; a
// failed save stays dirty and leaves the file as it was. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <orvane/core/FileStamp.h>
#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/TimelineAsset.h>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane::editor {

class EditorContext;
class TimelinePreview;

class ORVANE_PANELS_API TimelinePanel : public DocumentPanel {
    Q_OBJECT

public:
    // Milliseconds on a monotonic clock; playback measures its ticks with it.
    using Clock = std::function<std::int64_t()>;

    // Timeline files are read from and written to files inside `projectRoot` only.
    TimelinePanel(EditorContext& context, const QString& projectRoot, QWidget* parent = nullptr);
    ~TimelinePanel() override;

    bool open(const QString& path) override;
    bool save() override;
    QString file() const override { return file_; }
    bool isDirty() const override { return dirty_; }
    QStringList unsavedFiles() const override;
    const TimelineAsset& timeline() const { return timeline_; }
    float time() const { return playhead_; }
    bool previewing() const { return previewing_; }
    void setTime(float seconds);
    void setPreview(bool on);

    bool keySelectedTransform();
    bool keySelectedVisibility();
    bool addAnimationKey(const QString& clip);
    bool addSoundKey();
    bool addEvent(const QString& name);
    // Deletes the key or track current in the tree.
    void removeSelected();

    void setClock(Clock clock);

private:
    void applyPreview();
    void restoreScene();
    void rebuildTree();
    void markDirty();
    void setDirty(bool dirty);
    void lengthChanged(double seconds);
    void playToggled(bool playing);
    void playbackTick();
    void sceneReplaced();
    Entity selectedEntity() const;
    // The track of this kind for the selected entity (appended when missing), with
    // the entity; null without a file, a scene or a selected entity.
    TimelineAsset::Track* trackForSelection(TimelineAsset::TrackKind kind, Entity& entity);
    // Stores the key at the playhead.
    void storeKey(TimelineAsset::Track& track, TimelineAsset::Key key);
    // The key at the playhead on the selected entity's track of this kind; false
    // without a file or a selected entity.
    bool keySelected(TimelineAsset::TrackKind kind, TimelineAsset::Key key);

    EditorContext* context_;
    QString projectRoot_;
    QString file_;
    orvane::fs::FileStamp stamp_; // the open file as it was just before it was read or written
    TimelineAsset timeline_;
    bool dirty_ = false;
    float playhead_ = 0.0f;
    bool previewing_ = false;
    std::unique_ptr<TimelinePreview> preview_;
    QElapsedTimer elapsed_;
    Clock clock_;
    std::int64_t lastTick_ = 0;

    QLabel* fileLabel_ = nullptr;
    QDoubleSpinBox* lengthSpin_ = nullptr;
    QSlider* timeSlider_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QCheckBox* previewCheck_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTimer* playTimer_ = nullptr;
};

} // namespace orvane::editor
