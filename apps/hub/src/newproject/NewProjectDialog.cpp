/*
 * Builds a form that picks a template, a name and a folder, and creates a project from them. Edits
 * to either field and changes of card run through updateState, which shows the resulting path and
 * the first problem found, and enables the create button only when there is none. Once the event
 * loop runs, renderPreviews replaces the placeholder pictures with rendered scenes and keeps them
 * in previews_, from which accept saves the chosen one as the new project's picture. A successful
 * accept leaves the descriptor's path in createdDescriptor_ before the dialog closes.
 */
#include <orvane/hub/NewProjectDialog.h>

#include <algorithm>
#include <exception>
#include <memory>

#include <QDir>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Preferences.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WrappingLabel.h>
#include <orvane/core/Error.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Scene.h>

#include "newproject/TemplateStrip.h"

namespace orvane::app {
namespace {

// Twice a card's picture, sharp on high-density screens and as a project's thumbnail.
const QSize kPreviewSize = 2 * TemplateStrip::kFullPicture;
// The dialog's height when its contents would leave it shorter.
constexpr int kDefaultHeight = 560;
// What a desktop adds around a window: its title bar and borders.
constexpr QSize kDesktopFrame(40, 40);

} // namespace

NewProjectDialog::NewProjectDialog(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setWindowTitle(tr("New Project"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(headingLabel(tr("Create a new project")));
    layout->addWidget(mutedLabel(tr("Choose a template to start from. You can change everything later.")));
    layout->addWidget(sectionLabel(tr("Templates")));

    templates_ = new TemplateStrip;
    templates_->setObjectName(QStringLiteral("templateList"));
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        const QString title = QString::fromUtf8(info.title);
        auto* item =
            new QListWidgetItem(QIcon(placeholderThumbnail(title, TemplateStrip::kFullPicture)), title, templates_);
        // The enum value travels with the card as an int; selectedTemplate and renderPreviews cast
        // it back, so neither depends on the order of the rows.
        item->setData(Qt::UserRole, static_cast<int>(info.value));
        item->setToolTip(QString::fromUtf8(info.description));
    }
    // Preselects the second card. The signals are connected only further down, so this does not
    // run updateState before the widgets it writes to exist.
    templates_->setCurrentRow(1);
    layout->addWidget(templates_);

    description_ = mutedLabel(QString());
    description_->setWordWrap(true);
    layout->addWidget(description_);
    layout->addWidget(sectionLabel(tr("Project")));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    name_ = new QLineEdit(QStringLiteral("MyProject"));
    name_->setPlaceholderText(tr("Project name"));
    grid->addWidget(new QLabel(tr("Name")), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 2);
    location_ = new QLineEdit(Preferences::load().effectiveProjectsDirectory());
    auto* browse = new QPushButton(theme::icon(QStringLiteral("open")), tr("Browse…"));
    grid->addWidget(new QLabel(tr("Location")), 1, 0);
    grid->addWidget(location_, 1, 1);
    grid->addWidget(browse, 1, 2);
    layout->addLayout(grid);

    // A long location wraps (inside a folder's name too) rather than widen the dialog.
    WrappingLabel* path = mutedWrappingLabel(QString());
    path->setCopyable(true);
    path_ = path;
    layout->addWidget(path_);
    error_ = errorLine();
    layout->addWidget(error_);
    layout->addStretch();

    QDialogButtonBox* buttons = okCancelButtons(*this, tr("Create Project"));
    createButton_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(name_, &QLineEdit::textChanged, this, &NewProjectDialog::updateState);
    connect(location_, &QLineEdit::textChanged, this, &NewProjectDialog::updateState);
    connect(templates_, &QListWidget::currentRowChanged, this, &NewProjectDialog::updateState);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = askFolder(this, tr("Project location"), location_->text());
        if (!folder.isEmpty()) {
            location_->setText(folder);
        }
    });

    // Every card at full size where the screen has room; on a narrower screen the
    // cards shrink so that the dialog, its title bar and borders fit it.
    const QSize wanted(sizeHint().width(), std::max(kDefaultHeight, sizeHint().height()));
    // On a screen with 1024 by 728 available, the dialog gets at most 984 by 688. Without a screen
    // the wanted size stands.
    const QScreen* place = screen();
    resize(place != nullptr ? wanted.boundedTo(place->availableSize() - kDesktopFrame) : wanted);

    // Nothing has fired the connected signals yet, so the description, the path and the button
    // need this first call.
    updateState();
    // Rendering waits for the event loop, so the constructor returns without it; with the dialog
    // as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &NewProjectDialog::renderPreviews);
}

ProjectTemplate NewProjectDialog::selectedTemplate() const
{
    const QListWidgetItem* item = templates_->currentItem();
    // With no current card, the template whose value is 0 stands in.
    return static_cast<ProjectTemplate>(item ? item->data(Qt::UserRole).toInt() : 0);
}

QString NewProjectDialog::targetDirectory() const
{
    // Both fields are trimmed here as in updateState and accept, so the folder shown, checked and
    // created is the same one.
    return QDir(location_->text().trimmed()).filePath(name_->text().trimmed());
}

void NewProjectDialog::updateState()
{
    const ProjectTemplate chosen = selectedTemplate();
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        if (info.value == chosen) {
            description_->setText(QString::fromUtf8(info.description));
        }
    }

    const QString name = name_->text().trimmed();
    const QString location = location_->text().trimmed();
    QString error;
    // The first failing test wins, and the order matters: the folder is looked up on disk only
    // once the name is valid and the location absolute.
    if (!Project::isValidName(name.toStdString())) {
        error = tr("Name may contain letters, digits, spaces, '-' and '_' (max 64).");
    } else if (location.isEmpty()) {
        error = tr("Choose a location.");
    } else if (QDir::isRelativePath(location)) {
        // Relative to the hub's working folder, which the user never sees.
        error = tr("Use a full folder path for the location.");
    } else {
        const QDir target(targetDirectory());
        if (target.exists() && !target.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            error = tr("A non-empty folder with this name already exists.");
        }
    }
    path_->setText(tr("Will be created in  %1").arg(QDir::toNativeSeparators(targetDirectory())));
    showError(*error_, error);
    createButton_->setEnabled(error.isEmpty());
}

void NewProjectDialog::accept()
{
    const QString name = name_->text().trimmed();
    const ProjectTemplate chosen = selectedTemplate();
    auto project = Project::create(toPath(targetDirectory()), name.toStdString(), chosen);
    // A failure leaves the dialog open with its fields intact, so the user can change them and try
    // again.
    if (!project) {
        showPlainMessage(this, QMessageBox::Critical, tr("Could not create project"),
                         QString::fromStdString(project.error().message));
        return;
    }
    createdDescriptor_ = toQString(project->descriptorPath());
    // There is no entry when the hub had no renderer or this template's capture failed.
    if (const auto preview = previews_.find(chosen); preview != previews_.end()) {
        // A missing thumbnail only means the placeholder picture in the project list.
        if (auto written = saveProjectPicture(*project, preview->second); !written) {
            log::warn("Hub", "project picture not written: {}", written.error().message);
        }
    }
    QDialog::accept();
}

// Renders the cards' pictures in row order within this one call. A card whose capture fails keeps
// its placeholder and does not stop the rest.
void NewProjectDialog::renderPreviews()
{
    render::Renderer* renderer = context_.renderer();
    if (!renderer || templates_->count() == 0) {
        return;
    }
    for (int row = 0; row < templates_->count(); ++row) {
        QListWidgetItem* item = templates_->item(row);
        const auto templ = static_cast<ProjectTemplate>(item->data(Qt::UserRole).toInt());
        const std::unique_ptr<Scene> scene = createTemplateScene(templ);
        // The camera's aspect has to match kPreviewSize: twice 224 by 126 is 448 by 252, which is
        // 16:9.
        const CameraView camera = sceneCameraView(*scene, 16.0f / 9.0f);
        const VkExtent2D size{static_cast<std::uint32_t>(kPreviewSize.width()),
                              static_cast<std::uint32_t>(kPreviewSize.height())};
        // The result needs a value before the try block can assign to it. An exception becomes the
        // same kind of error as a failed capture, so the one check below handles both.
        std::expected<render::CapturedImage, Error> captured = makeError("no capture");
        try {
            captured = renderer->capture(*scene, camera, size, render::RenderSettings{});
        } catch (const std::exception& error) {
            captured = makeError("{}", error.what());
        }
        if (!captured) {
            log::warn("Hub", "template preview failed: {}", captured.error().message);
            continue;
        }
        // This QImage constructor only wraps the pixel buffer, four bytes a pixel, which belongs
        // to captured and goes at the end of this pass; copy() gives the image memory of its own.
        const QImage image =
            QImage(captured->pixels.data(), static_cast<int>(captured->width), static_cast<int>(captured->height),
                   static_cast<qsizetype>(captured->width) * 4, QImage::Format_RGBA8888)
                .copy();
        // The picture is kept at its rendered size for accept; the card gets one scaled down to
        // 224 by 126.
        previews_[templ] = image;
        item->setIcon(QIcon(QPixmap::fromImage(
            image.scaled(TemplateStrip::kFullPicture, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
}

} // namespace orvane::app
