/*
 * Edits one timeline at a time and can pose the open scene with it. The key buttons read the
 * selected entity, store a key at the playhead in timeline_, and then mark the file unsaved,
 * refill the tree and re-pose a running preview. The slider, clicks on keys, length edits and
 * playback ticks meet in setTime, which clamps the playhead and refreshes the views. A preview
 * writes into the live scene itself, so the scene has to be restored before another timeline is
 * opened or the panel goes away. Tree rows refer to tracks and keys by index, so a change to
 * either needs a rebuild.
 */
#include <orvane/panels/TimelinePanel.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <orvane/appcommon/ChangedOnDisk.h>
#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/DisplayText.h>
#include <orvane/core/FileSystem.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/TimelineFile.h>

#include "TimelinePreview.h"

namespace orvane::editor {

namespace {

using TrackKind = TimelineAsset::TrackKind;

// Far beyond any timeline (a key is about a hundred bytes).
constexpr std::uint64_t kMaxTimelineBytes = std::uint64_t{16} << 20;
// The slider counts shares of the length, not seconds: in a 10 s timeline one step is 0.01 s.
constexpr int kSliderSteps = 1000;
// This sets only how often playback refreshes; its speed comes from the clock read in
// playbackTick.
constexpr int kPlaybackTickMs = 16;
// The shortest length the timeline loader keeps.
constexpr double kMinLength = 0.01;
constexpr double kMaxLength = 3600.0;
// The length is a float here and a double in the spin box, so equality is tested with a tolerance,
// well below the box's 0.01 s resolution.
constexpr float kSameLength = 0.0001f;
constexpr int kTrackRole = Qt::UserRole;    // column 0: the track's index; column 1: the key's
constexpr int kKeyTimeRole = Qt::UserRole + 1; // column 0 of key rows: the key's time

QString kindLabel(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Transform:
        return QObject::tr("Transform");
    case TrackKind::Visible:
        return QObject::tr("Visibility");
    case TrackKind::Animation:
        return QObject::tr("Animation");
    case TrackKind::Sound:
        return QObject::tr("Sound");
    // Event tracks get no label here because rebuildTree names their row itself.
    case TrackKind::Event:
        break;
    }
    return {};
}

QString keyValue(TrackKind kind, const TimelineAsset::Key& key)
{
    switch (kind) {
    case TrackKind::Transform:
        // Only the position is listed; the rotation held by the same key has no place in the tree.
        return QStringLiteral("(%1, %2, %3)")
            .arg(key.position.x, 0, 'f', 2)
            .arg(key.position.y, 0, 'f', 2)
            .arg(key.position.z, 0, 'f', 2);
    case TrackKind::Visible:
        return key.visible ? TimelinePanel::tr("shown") : TimelinePanel::tr("hidden");
    case TrackKind::Animation:
    case TrackKind::Event:
        return QString::fromStdString(displayText(key.text));
    case TrackKind::Sound:
        return TimelinePanel::tr("play");
    }
    return {};
}

// A one-line text; no value when cancelled.
std::optional<QString> askTimelineText(QWidget* parent, const QString& title, const QString& label)
{
    // An empty text confirmed with OK is still a value, which lets a caller tell it from a
    // cancelled dialog.
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &accepted);
    return accepted ? std::optional<QString>(text) : std::nullopt;
}

// The tool bar becomes the button's parent and deletes it; the returned pointer is needed only for
// connecting the click.
QPushButton* keyButton(const QString& text, const QString& tip, QToolBar* row)
{
    auto* button = new QPushButton(text, row);
    button->setToolTip(tip);
    row->addWidget(button);
    return button;
}

} // namespace

TimelinePanel::TimelinePanel(EditorContext& context, const QString& projectRoot, QWidget* parent)
    : DocumentPanel(parent),
      context_(&context),
      projectRoot_(projectRoot),
      preview_(std::make_unique<TimelinePreview>())
{
    // The timer has to run before the default clock reads it. The clock counts milliseconds, the
    // unit playbackTick expects.
    elapsed_.start();
    clock_ = [this] { return static_cast<std::int64_t>(elapsed_.elapsed()); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* head = new QHBoxLayout;
    fileLabel_ = new app::ElidedLabel(tr("No timeline: create one with New → Timeline in the Content Browser"),
                                      Qt::ElideRight, this);
    fileLabel_->setObjectName(QStringLiteral("file"));
    fileLabel_->setProperty(app::theme::kMuted, true);
    head->addWidget(fileLabel_, 1);
    head->addWidget(new QLabel(tr("Length"), this));
    lengthSpin_ = new QDoubleSpinBox(this);
    lengthSpin_->setObjectName(QStringLiteral("length"));
    lengthSpin_->setRange(kMinLength, kMaxLength);
    lengthSpin_->setDecimals(2);
    lengthSpin_->setSuffix(QStringLiteral(" s"));
    lengthSpin_->setToolTip(tr("Length of the timeline"));
    // Set while valueChanged is still unconnected, so filling in the initial length does not count
    // as an edit.
    lengthSpin_->setValue(timeline_.duration);
    head->addWidget(lengthSpin_);
    previewCheck_ = new QCheckBox(tr("Preview"), this);
    previewCheck_->setToolTip(tr("Show the timeline in the scene at the playhead (off: everything goes back)"));
    head->addWidget(previewCheck_);
    playButton_ = new QToolButton(this);
    playButton_->setObjectName(QStringLiteral("play"));
    playButton_->setIcon(app::theme::icon(QStringLiteral("play")));
    playButton_->setToolTip(tr("Play the preview"));
    playButton_->setCheckable(true);
    head->addWidget(playButton_);
    auto* saveButton = new QToolButton(this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setIcon(app::theme::icon(QStringLiteral("save")));
    saveButton->setToolTip(tr("Save the timeline"));
    head->addWidget(saveButton);
    layout->addLayout(head);

    auto* scrub = new QHBoxLayout;
    timeSlider_ = new QSlider(Qt::Horizontal, this);
    timeSlider_->setRange(0, kSliderSteps);
    scrub->addWidget(timeSlider_, 1);
    timeLabel_ = new QLabel(QStringLiteral("0.00 s"), this);
    timeLabel_->setObjectName(QStringLiteral("time"));
    timeLabel_->setMinimumWidth(70);
    scrub->addWidget(timeLabel_);
    layout->addLayout(scrub);

    // A tool bar, so that in a narrow dock the last buttons fold into its overflow
    // menu instead of widening the window.
    auto* keys = new QToolBar(this);
    keys->setObjectName(QStringLiteral("keys"));
    QPushButton* keyTransform =
        keyButton(tr("Key Transform"), tr("Key the selected entity's position and rotation at the playhead"), keys);
    QPushButton* keyVisibility =
        keyButton(tr("Key Visibility"), tr("Key whether the selected entity's mesh shows"), keys);
    QPushButton* animation =
        keyButton(tr("Animation…"), tr("Start an animation clip of the selected entity here"), keys);
    QPushButton* sound = keyButton(tr("Sound"), tr("Play the selected entity's Audio Source here"), keys);
    QPushButton* event = keyButton(tr("Event…"), tr("Send an event scripts see with timelineEvent(name)"), keys);
    QPushButton* remove = keyButton(tr("Delete"), tr("Delete the selected key or track"), keys);
    layout->addWidget(keys);

    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({tr("Track / key"), tr("Value")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(tree_, 1);

    playTimer_ = new QTimer(this);
    playTimer_->setInterval(kPlaybackTickMs);

    connect(keyTransform, &QPushButton::clicked, this, [this] {
        if (!keySelectedTransform()) {
            QMessageBox::information(this, tr("Timeline"), tr("Select an entity in the scene first."));
        }
    });
    connect(keyVisibility, &QPushButton::clicked, this, [this] { keySelectedVisibility(); });
    connect(sound, &QPushButton::clicked, this, [this] { addSoundKey(); });
    connect(animation, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> clip = askTimelineText(this, tr("Animation Key"), tr("Clip name"))) {
            addAnimationKey(*clip);
        }
    });
    connect(event, &QPushButton::clicked, this, [this] {
        const std::optional<QString> name = askTimelineText(this, tr("Event Key"), tr("Event name"));
        if (name && !name->trimmed().isEmpty()) {
            addEvent(name->trimmed());
        }
    });
    connect(remove, &QPushButton::clicked, this, &TimelinePanel::removeSelected);
    connect(saveButton, &QToolButton::clicked, this, [this] { save(); });
    // Turns a step into seconds by way of the length: step 250 of 1000 in an 8 s timeline is 2 s.
    connect(timeSlider_, &QSlider::valueChanged, this,
            [this](int value) { setTime(static_cast<float>(value) / kSliderSteps * timeline_.duration); });
    connect(previewCheck_, &QCheckBox::toggled, this, &TimelinePanel::setPreview);
    connect(playButton_, &QToolButton::toggled, this, &TimelinePanel::playToggled);
    connect(playTimer_, &QTimer::timeout, this, &TimelinePanel::playbackTick);
    connect(lengthSpin_, &QDoubleSpinBox::valueChanged, this, &TimelinePanel::lengthChanged);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant time = item->data(0, kKeyTimeRole);
        // Only key rows carry a time, so a click on a track row leaves the playhead where it is.
        if (time.isValid()) {
            setTime(time.toFloat());
        }
    });
    connect(context_, &EditorContext::sceneReplaced, this, &TimelinePanel::sceneReplaced);
}

TimelinePanel::~TimelinePanel()
{
    // A panel closed during a preview must not leave the scene posed. This still uses the context,
    // which therefore has to outlive the panel.
    restoreScene();
}

void TimelinePanel::setClock(Clock clock)
{
    clock_ = std::move(clock);
    // Two clocks need not start from the same zero. Without a fresh reading the next tick would
    // add the difference between them to the playhead.
    lastTick_ = clock_();
}

// Reads and parses the file completely before touching the panel's state, so a failure reports the
// error, returns false and leaves the current timeline open with its edits.
bool TimelinePanel::open(const QString& path)
{
    // Taken before the read: if the file changes in between, the stamp is older than the file and
    // the change can still be noticed, where a later stamp would hide it.
    const fs::FileStamp stamp = fs::stampOf(app::toPath(path));
    const Result<std::string> text =
        fs::readProjectFile(app::toPath(projectRoot_), app::toPath(path), kMaxTimelineBytes);
    // A read error is carried over into the parse result, so the single check below handles both
    // kinds of failure.
    Result<TimelineAsset> loaded =
        text ? readTimeline(*text, app::toPath(path)) : Result<TimelineAsset>(std::unexpected(text.error()));
    if (!loaded) {
        app::showPlainMessage(this, QMessageBox::Warning, tr("Timeline"),
                              QString::fromStdString(loaded.error().message));
        return false;
    }
    // Ends the preview before the swap, which stops playback and puts the scene back, so no pose
    // or record of the old timeline carries over into the new one.
    setPreview(false);
    file_ = path;
    stamp_ = stamp;
    timeline_ = std::move(*loaded);
    setDirty(false);
    {
        // The box rounds to two decimals. Unblocked, a loaded length of 1.234 s would come back
        // through lengthChanged as 1.23 s, differ by more than kSameLength, and change a file that
        // was only opened.
        const QSignalBlocker blocker(lengthSpin_);
        lengthSpin_->setValue(timeline_.duration);
    }
    fileLabel_->setProperty(app::theme::kMuted, false);
    app::theme::repolish(*fileLabel_);
    // Also writes the file name and its unsaved mark, so it has to follow the changes to file_ and
    // dirty_.
    rebuildTree();
    setTime(0.0f);
    return true;
}

// Returns false when no file is open. Otherwise saveDocument receives the stamp of the last load
// or save together with three actions: write in place, reload from disk, and write under another
// name.
bool TimelinePanel::save()
{
    if (file_.isEmpty()) {
        return false;
    }
    // Written under another name, the panel edits that file from now on.
    const auto writeTo = [this](const QString& file) {
        const Result<void> written = saveTimeline(timeline_, app::toPath(projectRoot_), app::toPath(file));
        if (!written) {
            app::logFailedSave(app::toPath(file), written.error().message);
            app::showPlainMessage(this, QMessageBox::Warning, tr("Timeline"),
                                  QString::fromStdString(written.error().message));
            return false;
        }
        // The name, stamp and dirty state change only after a successful write; a failed one
        // leaves the panel on its previous file, still unsaved.
        file_ = file;
        // Stamped again because the write itself changed the file; with the old stamp the panel's
        // own save would look like somebody else's change.
        stamp_ = fs::stampOf(app::toPath(file_));
        setDirty(false);
        rebuildTree();
        return true;
    };
    return app::saveDocument(this, app::toPath(file_), stamp_,
                             {.write = [&] { return writeTo(QString(file_)); },
                              .reload = [this] { return open(QString(file_)); },
                              .saveAs =
                                  [&] {
                                      const QString file =
                                          app::askSaveFile(this, tr("Save Timeline As"), file_,
                                                           tr("Timeline (*.otimeline)"), QStringLiteral(".otimeline"));
                                      // An empty name means that no file was chosen, which counts
                                      // as not saved.
                                      return !file.isEmpty() && writeTo(file);
                                  }});
}

// Moves the playhead, and is the one place that assigns it, so it stays within 0 and the length.
// Slider, label and a running preview follow from here.
void TimelinePanel::setTime(float seconds)
{
    playhead_ = std::clamp(seconds, 0.0f, timeline_.duration);
    {
        // Unblocked, the slider would call back with its rounded step and overwrite the exact
        // playhead. In a one-hour timeline the steps are 3.6 s apart, so playback would jump.
        const QSignalBlocker blocker(timeSlider_);
        // The reverse of the slider's own conversion: 2 s of 8 s gives step 250. The lower bound
        // on the length keeps the division away from zero.
        timeSlider_->setValue(
            static_cast<int>(std::lround(playhead_ / std::max(timeline_.duration, 0.01f) * kSliderSteps)));
    }
    timeLabel_->setText(QStringLiteral("%1 s").arg(playhead_, 0, 'f', 2));
    if (previewing_) {
        applyPreview();
    }
}

void TimelinePanel::setPreview(bool on)
{
    if (on != previewing_) {
        if (on) {
            previewing_ = true;
            applyPreview();
        } else {
            // Unchecking the button stops the timer through playToggled, so playback does not run
            // on without a preview.
            playButton_->setChecked(false);
            restoreScene();
            previewing_ = false;
        }
    }
    // The box is synchronised even when nothing changed, since playback and open also call this;
    // the block keeps it from calling back.
    const QSignalBlocker blocker(previewCheck_);
    previewCheck_->setChecked(on);
}

void TimelinePanel::applyPreview()
{
    Scene* scene = context_->scene();
    if (scene == nullptr) {
        return;
    }
    preview_->apply(*scene, timeline_, playhead_);
    context_->notifyValuesChanged(this);
}

void TimelinePanel::restoreScene()
{
    Scene* scene = context_->scene();
    // With no scene there is nothing to put the recorded values into, so they are dropped instead
    // of being kept for a scene that comes later.
    if (scene == nullptr) {
        preview_->clear();
        return;
    }
    if (preview_->restore(*scene)) {
        context_->notifyValuesChanged(this);
    }
}

// Forgets instead of restoring: the posed values went with the old scene, and what was recorded
// there must not be written into the new one.
void TimelinePanel::sceneReplaced()
{
    // The records name entities of the previous scene.
    preview_->clear();
    previewing_ = false;
    const QSignalBlocker blocker(previewCheck_);
    previewCheck_->setChecked(false);
}

// Changes the length but leaves the keys alone. Shortening 10 s to 4 s with the playhead at 7 s
// moves the playhead to 4 s, while a key at 6 s stays in its track.
void TimelinePanel::lengthChanged(double seconds)
{
    const auto length = static_cast<float>(seconds);
    if (std::abs(timeline_.duration - length) < kSameLength) {
        return;
    }
    timeline_.duration = length;
    setDirty(true);
    rebuildTree();
    setTime(std::min(playhead_, timeline_.duration)); // re-poses the preview too
}

void TimelinePanel::playToggled(bool playing)
{
    if (playing) {
        // Playback shows itself only through the preview, so starting it switches the preview on
        // and ticks its box.
        setPreview(true);
        // Without this the pause would count as playing time: resuming after 5 s would jump 5 s
        // ahead.
        lastTick_ = clock_();
        playTimer_->start();
        playButton_->setIcon(app::theme::icon(QStringLiteral("pause")));
    } else {
        playTimer_->stop();
        playButton_->setIcon(app::theme::icon(QStringLiteral("play")));
    }
}

void TimelinePanel::playbackTick()
{
    const std::int64_t now = clock_();
    // Adds the real time since the last tick, so a late tick takes a bigger step and the speed
    // holds: 32 ms after 1.0 s gives 1.032 s. The clock values are subtracted as integers first,
    // because a float loses single milliseconds once a clock has run for some hours.
    float t = playhead_ + static_cast<float>(now - lastTick_) / 1000.0f;
    lastTick_ = now;
    if (t >= timeline_.duration) {
        t = 0.0f; // playback loops from the start
    }
    setTime(t);
}

// The selection holds identifiers, so the entity is looked up in the current scene on each call.
// The result is null when there is no scene or nothing is selected.
Entity TimelinePanel::selectedEntity() const
{
    const Scene* scene = context_->scene();
    if (scene == nullptr || context_->selection().empty()) {
        return nullEntity;
    }
    // The earliest selected entity, as the user picked it first.
    return scene->findByUuid(context_->selection().front());
}

// Returns null when no entity is selected or no file is open; entity is set either way. The track
// is found by the entity's name, matching how TimelinePreview looks up its targets. The pointer
// leads into timeline_, so use it before tracks are added or removed.
TimelineAsset::Track* TimelinePanel::trackForSelection(TrackKind kind, Entity& entity)
{
    entity = selectedEntity();
    if (isNull(entity) || file_.isEmpty()) {
        return nullptr;
    }
    return &timeline_.track(kind, context_->scene()->nameOf(entity));
}

void TimelinePanel::storeKey(TimelineAsset::Track& track, TimelineAsset::Key key)
{
    // Whatever time the caller left in the key is replaced, so new keys land at the playhead.
    key.time = playhead_;
    TimelineAsset::setKey(track, key);
}

bool TimelinePanel::keySelectedTransform()
{
    Entity entity = nullEntity;
    TimelineAsset::Track* track = trackForSelection(TrackKind::Transform, entity);
    const auto* transform =
        track == nullptr ? nullptr : context_->scene()->registry().tryGet<TransformComponent>(entity);
    if (transform == nullptr) {
        return false;
    }
    // The pose is read from the live scene, so while previewing it includes both what the preview
    // wrote and what the user moved since.
    TimelineAsset::Key key;
    key.position = transform->position;
    key.rotation = transform->rotation;
    storeKey(*track, key);
    if (track->keys.size() == 1) {
        // The first key of this entity: ending the preview leaves it where it was keyed.
        preview_->keepTransform(context_->scene()->uuidOf(entity), key.position, key.rotation);
    }
    // Comes after keepTransform, which does nothing for an entity without a record. If a running
    // preview first records the entity here, its transform still holds the keyed pose.
    markDirty();
    return true;
}

bool TimelinePanel::keySelectedVisibility()
{
    const Entity entity = selectedEntity();
    const auto* mesh = isNull(entity) ? nullptr : context_->scene()->registry().tryGet<MeshRendererComponent>(entity);
    TimelineAsset::Key key;
    // An entity without a mesh is keyed as shown. With nothing selected the key is built too, but
    // keySelected then refuses it.
    key.visible = mesh == nullptr || mesh->visible;
    return keySelected(TrackKind::Visible, std::move(key));
}

bool TimelinePanel::addAnimationKey(const QString& clip)
{
    TimelineAsset::Key key;
    key.text = clip.toStdString();
    return keySelected(TrackKind::Animation, std::move(key));
}

bool TimelinePanel::addSoundKey()
{
    // A sound key carries nothing but its time, which storeKey fills in.
    return keySelected(TrackKind::Sound, {});
}

bool TimelinePanel::keySelected(TrackKind kind, TimelineAsset::Key key)
{
    Entity entity = nullEntity;
    TimelineAsset::Track* track = trackForSelection(kind, entity);
    if (track == nullptr) {
        return false;
    }
    storeKey(*track, std::move(key));
    markDirty();
    return true;
}

bool TimelinePanel::addEvent(const QString& name)
{
    if (file_.isEmpty()) {
        return false;
    }
    TimelineAsset::Key key;
    key.text = name.toStdString();
    // Events belong to the timeline and not to an entity, so their track has an empty target and
    // only an open file is required.
    storeKey(timeline_.track(TrackKind::Event, std::string()), key);
    markDirty();
    return true;
}

void TimelinePanel::removeSelected()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) {
        return;
    }
    const int trackIndex = item->data(0, kTrackRole).toInt();
    // An invalid value converts to 0, so without the isValid test a row lacking an index would
    // delete from the first track.
    if (!item->data(0, kTrackRole).isValid() || trackIndex < 0 ||
        trackIndex >= static_cast<int>(timeline_.tracks.size())) {
        return;
    }
    auto& track = timeline_.tracks[static_cast<std::size_t>(trackIndex)];
    // Only key rows have an index in column 1; a row without one stands for the whole track.
    const QVariant keyIndex = item->data(1, kTrackRole);
    if (keyIndex.isValid()) {
        const int index = keyIndex.toInt();
        if (index < 0 || index >= static_cast<int>(track.keys.size())) {
            return;
        }
        track.keys.erase(track.keys.begin() + index);
    } else {
        timeline_.tracks.erase(timeline_.tracks.begin() + trackIndex);
    }
    // This rebuilds the tree and deletes its rows, so item must not be used afterwards.
    markDirty();
}

QStringList TimelinePanel::unsavedFiles() const
{
    return dirty_ ? QStringList{file_} : QStringList{};
}

void TimelinePanel::markDirty()
{
    // The flag comes first because rebuildTree reads it for the asterisk after the file name.
    setDirty(true);
    rebuildTree();
    if (previewing_) {
        applyPreview();
    }
}

void TimelinePanel::setDirty(bool dirty)
{
    // Signals only when the state flips, so a series of edits announces itself once. The label is
    // left to rebuildTree.
    if (std::exchange(dirty_, dirty) != dirty) {
        emit dirtyChanged(dirty);
    }
}

void TimelinePanel::rebuildTree()
{
    fileLabel_->setText(file_.isEmpty() ? tr("No timeline")
                                        : QFileInfo(file_).fileName() + (dirty_ ? QStringLiteral(" *") : QString()));
    // Deletes the old rows, and with them the current selection.
    tree_->clear();
    for (std::size_t t = 0; t < timeline_.tracks.size(); ++t) {
        const TimelineAsset::Track& track = timeline_.tracks[t];
        const int trackIndex = static_cast<int>(t);
        auto* row = new QTreeWidgetItem(tree_);
        if (track.kind == TrackKind::Event) {
            row->setText(0, tr("Events"));
        } else {
            const QString target =
                track.target.empty() ? tr("(timeline)") : QString::fromStdString(displayText(track.target));
            row->setText(0, target + QStringLiteral(" · ") + kindLabel(track.kind));
        }
        row->setText(1, tr("%n key(s)", nullptr, static_cast<int>(track.keys.size())));
        // Indices are valid only until tracks or keys are added, removed or reordered, which is
        // why edits end in a rebuild.
        row->setData(0, kTrackRole, trackIndex);
        for (std::size_t k = 0; k < track.keys.size(); ++k) {
            const TimelineAsset::Key& key = track.keys[k];
            auto* keyRow = new QTreeWidgetItem(row);
            keyRow->setText(0, QStringLiteral("%1 s").arg(key.time, 0, 'f', 2));
            keyRow->setText(1, keyValue(track.kind, key));
            keyRow->setData(0, kTrackRole, trackIndex);
            keyRow->setData(1, kTrackRole, static_cast<int>(k));
            keyRow->setData(0, kKeyTimeRole, key.time);
        }
        row->setExpanded(true);
    }
}

} // namespace orvane::editor
