#include <orvane/panels/InspectorPanel.h>

#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/WrappingLabel.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/scene/Scene.h>
#include <orvane/core/DisplayText.h>
#include <orvane/widgets/LongText.h>
#include <orvane/widgets/MaterialEditor.h>
#include <orvane/widgets/Section.h>

#include "InspectorForm.h"

namespace orvane::editor {

namespace {

// The longest path the system opens (PATH_MAX, with its terminating zero).
constexpr std::size_t kLongestPath = 4096;

} // namespace

InspectorPanel::InspectorPanel(EditorContext& context, AssetPicker pickAsset, QWidget* parent)
    : QWidget(parent),
      context_(context),
      pickAsset_(std::move(pickAsset))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Rows never narrower than their values: a panel narrower than that scrolls.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(scroll_);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(100);
    connect(refreshTimer_, &QTimer::timeout, this, &InspectorPanel::refreshValues);
    refreshTimer_->start();

    connect(&context_, &EditorContext::selectionChanged, this, [this] {
        shownAsset_.clear();
        rebuild();
    });
    connect(&context_, &EditorContext::sceneReplaced, this, &InspectorPanel::rebuild);
    connect(&context_, &EditorContext::structureChanged, this, &InspectorPanel::rebuild);
    connect(&context_, &EditorContext::valuesChanged, this, [this](QObject* source) {
        if (source != this) {
            refreshValues();
        }
    });
    rebuild();
}

InspectorPanel::~InspectorPanel() = default;

void InspectorPanel::setProject(AssetLibrary* library, QString projectRoot)
{
    library_ = library;
    projectRoot_ = std::move(projectRoot);
}

void InspectorPanel::showAsset(const QString& path)
{
    if (path.endsWith(QStringLiteral(".omat"))) {
        shownAsset_ = path;
        rebuild();
    } else if (!shownAsset_.isEmpty()) {
        shownAsset_.clear();
        rebuild();
    }
}

void InspectorPanel::startContent()
{
    // The callbacks point into the old widgets: gone before they are.
    refreshers_.clear();
    nameEdit_ = nullptr;
    // Filled hidden, and shown once whole (see showContent).
    content_ = new QWidget(scroll_->viewport());
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(8, 8, 8, 8);
    contentLayout_->setSpacing(6);
}

void InspectorPanel::showContent()
{
    // Later, not now: a rebuild may run inside a signal of a widget of the old content.
    if (QWidget* old = scroll_->takeWidget()) {
        old->deleteLater();
    }
    // Polished before the scroll area sizes it, so that it is sized on the sizes the
    // style gives its rows and every row is drawn first where it stays; widgets added
    // to a shown content would be shown, polished and laid out only over later turns of
    // the event loop, each of which may wait for a frame of the viewport.
    content_->ensurePolished();
    scroll_->setWidget(content_);
}

void InspectorPanel::rebuild()
{
    startContent();
    if (!shownAsset_.isEmpty()) {
        buildMaterialAsset();
    } else if (context_.scene() == nullptr) {
        auto* label = new QLabel(tr("No scene loaded"));
        label->setProperty(app::theme::kMuted, true);
        contentLayout_->addWidget(label);
    } else if (context_.selectedEntity() != nullEntity) {
        buildEntity();
    } else {
        buildEnvironment();
    }
    contentLayout_->addStretch(1);
    showContent();
}

void InspectorPanel::showSection(const QString& componentKey)
{
    if (auto* section = content_->findChild<Section*>(componentKey)) {
        // As much of the section as fits, its header always.
        scroll_->ensureWidgetVisible(section, 0, 0);
        scroll_->ensureWidgetVisible(section->titleButton(), 0, 0);
    }
}

void InspectorPanel::refreshValues()
{
    if (!isVisible()) {
        return;
    }
    const Entity entity = context_.selectedEntity();
    if (nameEdit_ != nullptr && !nameEdit_->hasFocus() && entity != nullEntity) {
        const std::string& name = context_.scene()->nameOf(entity);
        if (nameEdit_->text() != lineEditText(name)) {
            nameEdit_->setReadOnly(!showWholeOrCut(*nameEdit_, name));
        }
    }
    for (const auto& refresh : refreshers_) {
        refresh();
    }
}

void InspectorPanel::buildMaterialAsset()
{
    const QString relative = QDir(projectRoot_).relativeFilePath(shownAsset_);
    auto* title = new QLabel(QFileInfo(shownAsset_).completeBaseName());
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("inspectorTitle"));
    contentLayout_->addWidget(title);
    // However long its folders' names, the path gives way in its middle (whole in its
    // tool tip) rather than widen the panel.
    auto* path = new app::ElidedLabel(relative, Qt::ElideMiddle);
    path->setProperty(app::theme::kMuted, true);
    path->setObjectName(QStringLiteral("inspectorPath"));
    contentLayout_->addWidget(path);
    contentLayout_->addWidget(materialSection(relative.toStdString()));
    auto* hint = new QLabel(tr("Drag the material from the Content Browser onto an object in the viewport or the "
                               "Hierarchy, or choose it in a Mesh Renderer's Material field."));
    hint->setWordWrap(true);
    hint->setProperty(app::theme::kMuted, true);
    contentLayout_->addWidget(hint);
}

QWidget* InspectorPanel::materialSection(const std::string& materialPath)
{
    // A path longer than the system opens names no file: it is only shown, cut.
    const bool openable = materialPath.size() <= kLongestPath;
    const QString stored = QString::fromStdString(openable ? materialPath : displayText(materialPath));
    const QString absolute = QDir(projectRoot_).absoluteFilePath(stored);
    auto* section = new Section(tr("Material  \u00B7  %1").arg(QFileInfo(absolute).completeBaseName()),
                                app::theme::icon(QStringLiteral("sphere")), false, nullptr);
    auto* layout = new QVBoxLayout(section->body());
    layout->setContentsMargins(0, 0, 0, 0);
    const bool editable = openable && materialEditable(projectRoot_, absolute);
    // The path wraps inside a long folder name too.
    auto* shared =
        app::mutedWrappingLabel(editable ? tr("Shared: changes apply to every object using %1.").arg(stored) : stored);
    shared->setContentsMargins(8, 6, 8, 0);
    layout->addWidget(shared);
    if (!editable) {
        // A path from a scene file or a collaborator's patch must not make the editor
        // rewrite a file elsewhere on the disk.
        auto* note = new QLabel(tr("Outside the project: not editable"));
        note->setWordWrap(true);
        note->setProperty(app::theme::kMuted, true);
        note->setContentsMargins(8, 2, 8, 0);
        layout->addWidget(note);
        return section;
    }
    layout->addWidget(new MaterialEditor(projectRoot_, absolute, materialPath, library_, pickAsset_, nullptr));
    return section;
}

} // namespace orvane::editor
