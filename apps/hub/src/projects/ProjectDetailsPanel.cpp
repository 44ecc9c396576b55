/*
 * Builds a side panel for one project and fills it from the roles of a model index. showProject
 * keeps the descriptor path and folder in members, which the button handlers read when clicked and
 * pass on through signals; the panel itself opens, edits or removes nothing. Text fields are
 * filled at once, while the picture starts as a placeholder and is replaced when a background load
 * reports back. The contents line comes from a bounded walk over the project folder, made each
 * time an existing project is shown.
 */
#include <orvane/hub/ProjectDetailsPanel.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QModelIndex>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/ProjectListModel.h>

namespace orvane::app {
namespace {

// Serves both as the version shown for projects of the running engine and as the text a project's
// saved version is compared with, character for character.
const QString kRunningEngine = QStringLiteral(ORVANE_ENGINE_VERSION);

// The label has no parent at first; the form layout it is added to gives it one, which then owns
// it.
QLabel* valueLabel()
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName(QStringLiteral("projectValue"));
    return label;
}

QPixmap roundedPicture(const QPixmap& source, const QSize& size)
{
    QPixmap picture(size);
    // A new pixmap has undefined contents, and the corners outside the clip are never painted, so
    // they must be cleared to stay see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 10, 10);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(QPoint(0, 0), size),
                       source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return picture;
}

} // namespace

// Sums sizes and counts scenes over at most maxFiles files, so in a larger folder both figures
// cover only the files met first. Two scenes of 1 MiB and one other file of 512 KiB give "2
// scenes" and 2.50 MiB, with the number written as the system locale does. A folder with no
// visible files gives 0 scenes and 0 bytes.
QString projectContentsText(const QString& folder, int maxFiles)
{
    // Visible entries only (folders must be listed to be descended into); the
    // iterator does not descend into links to folders.
    QDirIterator walk(folder, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    qint64 bytes = 0;
    int scenes = 0;
    int files = 0;
    while (files < maxFiles && walk.hasNext()) {
        const QFileInfo file = walk.nextFileInfo();
        // Folders are walked through but neither counted against maxFiles nor added to the size.
        if (file.isDir()) {
            continue;
        }
        ++files;
        bytes += file.size();
        // The suffix is the part after the last dot and is compared with case: "a.b.oscene" counts
        // as a scene, "a.OSCENE" only as a file.
        if (file.suffix() == QStringLiteral("oscene")) {
            ++scenes;
        }
    }
    const QString sceneText =
        scenes == 1 ? ProjectDetailsPanel::tr("1 scene") : ProjectDetailsPanel::tr("%1 scenes").arg(scenes);
    return sceneText + QStringLiteral(" · ") +
           QLocale::system().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat);
}

ProjectDetailsPanel::ProjectDetailsPanel(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(330);
    setObjectName(QStringLiteral("detailsPanel"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* scroll = new QScrollArea;
    // The content takes the width of the viewport, so long names and descriptions wrap and grow
    // downwards, which is why no horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    thumbnail_ = new QLabel;
    // The fixed width leaves 8 of the 298 pixels between the panel's margins (330 less 16 on both
    // sides). showProject draws pictures to this size.
    thumbnail_->setFixedSize(290, 163);
    column->addWidget(thumbnail_);
    name_ = new QLabel;
    name_->setWordWrap(true);
    name_->setTextFormat(Qt::PlainText);
    name_->setObjectName(QStringLiteral("projectName"));
    column->addWidget(name_);
    description_ = new QLabel;
    description_->setWordWrap(true);
    description_->setTextFormat(Qt::PlainText);
    description_->setProperty(theme::kMuted, true);
    column->addWidget(description_);
    column->addSpacing(4);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    // Adds a muted heading with an empty value label beside it and returns the value label, so
    // that showProject can fill it later.
    const auto addRow = [form](const QString& title) {
        auto* heading = new QLabel(title);
        heading->setProperty(theme::kMuted, true);
        QLabel* value = valueLabel();
        form->addRow(heading, value);
        return value;
    };
    location_ = addRow(tr("Location"));
    engine_ = addRow(tr("Engine"));
    created_ = addRow(tr("Created"));
    opened_ = addRow(tr("Opened"));
    contents_ = addRow(tr("Contents"));
    column->addLayout(form);
    column->addStretch();
    scroll->setWidget(content);
    // The stretch gives the scroll area all the spare height, which keeps the buttons below it in
    // view however long the details are.
    layout->addWidget(scroll, 1);

    open_ = new QPushButton(theme::icon(QStringLiteral("open")), tr("Open Project"));
    open_->setProperty(theme::kAccent, true);
    open_->setMinimumHeight(36);
    layout->addWidget(open_);
    auto* row = new QHBoxLayout;
    settings_ = new QPushButton(theme::icon(QStringLiteral("settings")), tr("Settings"));
    auto* reveal = new QPushButton(theme::icon(QStringLiteral("folder")), tr("Show"));
    auto* remove = new QPushButton(theme::icon(QStringLiteral("close")), QString());
    remove->setObjectName(QStringLiteral("removeProject"));
    remove->setToolTip(tr("Remove from list (files stay on disk)"));
    row->addWidget(settings_, 1);
    row->addWidget(reveal, 1);
    row->addWidget(remove, 0);
    layout->addLayout(row);

    // The handlers read the members at the time of the click, so one connection serves whichever
    // project is shown. Only the reveal signal carries the folder; the others carry the descriptor
    // path.
    connect(open_, &QPushButton::clicked, this, [this] { emit openRequested(descriptor_); });
    connect(settings_, &QPushButton::clicked, this, [this] { emit settingsRequested(descriptor_); });
    connect(reveal, &QPushButton::clicked, this, [this] { emit revealRequested(folder_); });
    connect(remove, &QPushButton::clicked, this, [this] { emit removeRequested(descriptor_); });
}

// Expects an index that answers the ProjectListModel roles, directly or through a proxy. An
// invalid index hides the panel and leaves the stored paths as they were.
void ProjectDetailsPanel::showProject(const QModelIndex& index)
{
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr) {
        hide();
        return;
    }
    descriptor_ = index.data(ProjectListModel::DescriptorPathRole).toString();
    folder_ = index.data(ProjectListModel::FolderRole).toString();
    const bool exists = index.data(ProjectListModel::ExistsRole).toBool();
    const QString name = index.data(ProjectListModel::NameRole).toString();

    // The placeholder until the project's picture is read and decoded off the main thread.
    const QSize pictureSize(596, 336);
    // Twice the label is 580 by 326, so a picture of 596 by 336 still has pixels to spare when it
    // is scaled down.
    thumbnail_->setPixmap(roundedPicture(placeholderThumbnail(name, pictureSize), thumbnail_->size()));
    loadProjectPictureLater(folder_, pictureSize, this, [this, shown = folder_](const QImage& picture) {
        // Another project may have been selected while the picture loaded. The folder captured at
        // the request must still be the current one, or the panel would show the wrong project's
        // picture; a null image leaves the placeholder in place.
        if (!picture.isNull() && shown == folder_) {
            thumbnail_->setPixmap(roundedPicture(QPixmap::fromImage(picture), thumbnail_->size()));
        }
    });
    name_->setText(name);
    const QString description = index.data(ProjectListModel::DescriptionRole).toString();
    description_->setText(description.isEmpty() ? tr("No description") : description);

    const QString nativeFolder = QDir::toNativeSeparators(folder_);
    // The path is cut in the middle to 200 pixels, keeping its start and its last folder names
    // readable; the tooltip holds it whole.
    location_->setText(location_->fontMetrics().elidedText(nativeFolder, Qt::ElideMiddle, 200));
    location_->setToolTip(plainToolTip(nativeFolder));

    const QString version = index.data(ProjectListModel::EngineVersionRole).toString();
    // The version comes from the project file: plain text, never markup.
    engine_->setProperty(theme::kError, !exists);
    // Style rules that depend on a property are evaluated when a widget is polished, so the
    // changed error state would not show without this.
    theme::repolish(*engine_);
    if (!exists) {
        engine_->setText(tr("Project files not found"));
    } else {
        // A project with no recorded version is shown like one of the running version. Both texts
        // pass their values to arg in a single call, so a "%2" inside a version read from a file
        // is not taken for a placeholder.
        engine_->setText(version.isEmpty() || version == kRunningEngine
                             ? QStringLiteral("%1 %2").arg(QStringLiteral("Orvane Engine"), kRunningEngine)
                             : tr("Saved with %1 — will be upgraded to %2 on save").arg(version, kRunningEngine));
    }

    const qint64 created = index.data(ProjectListModel::CreatedRole).toLongLong();
    // Zero and negative times count as unknown, so they are not shown as dates around 1970.
    created_->setText(created < 1
                          ? tr("Unknown")
                          : QLocale::system().toString(QDateTime::fromSecsSinceEpoch(created), QLocale::ShortFormat));
    opened_->setText(relativeTimeString(index.data(ProjectListModel::LastOpenedRole).toLongLong()));
    contents_->setText(exists ? projectContentsText(folder_) : QStringLiteral("—"));

    // Opening and editing need the descriptor file, so they are off for a missing project. Show
    // and Remove stay enabled, which lets a dead entry be taken off the list.
    open_->setEnabled(exists);
    settings_->setEnabled(exists);
    show();
}

} // namespace orvane::app
