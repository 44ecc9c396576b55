#include <orvane/appcommon/ProjectSettingsDialog.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/WrappingLabel.h>
#include <orvane/project/Project.h>

namespace orvane::app {
namespace {

// What the scene choice shows of a scene's path before the dialog is made wider.
constexpr int kSceneCharacters = 40;

// Every "*.oscene" file under Content, relative to the project with forward slashes,
// sorted so the list reads the same on every machine. Folder links are not followed
// and an unreadable folder ends the walk quietly: the list is a convenience.
QStringList sceneFilesOf(const orvane::Project& project)
{
    std::vector<std::string> scenes;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        project.contentDir(), std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code typeError;
        if (walk->is_regular_file(typeError) && walk->path().extension() == ".oscene") {
            scenes.push_back(walk->path().lexically_relative(project.rootDir()).generic_string());
        }
    }
    std::sort(scenes.begin(), scenes.end());
    QStringList texts;
    for (const std::string& scene : scenes) {
        texts << QString::fromStdString(scene);
    }
    return texts;
}

} // namespace

ProjectSettingsDialog::ProjectSettingsDialog(orvane::Project& project, QWidget* parent)
    : QDialog(parent),
      project_(project)
{
    // Another program may have changed the descriptor since the caller read it: the
    // dialog shows what its file holds. One that cannot be read shows as it was read.
    (void)project.reloadIfChangedOnDisk();
    shownName_ = project.name();
    shownDescription_ = project.description();
    shownScene_ = project.defaultScene();

    setWindowTitle(tr("Project Settings"));
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(14);

    layout->addWidget(headingLabel(tr("Project Settings")));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);

    name_ = new QLineEdit(QString::fromStdString(project.name()));
    form->addRow(tr("Name"), name_);

    description_ = new QPlainTextEdit(QString::fromStdString(project.description()));
    description_->setFixedHeight(80);
    form->addRow(tr("Description"), description_);

    defaultScene_ = new QComboBox;
    defaultScene_->setEditable(false);
    // A scene deep in folders widens only the open list, never the dialog.
    defaultScene_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    defaultScene_->setMinimumContentsLength(kSceneCharacters);
    defaultScene_->addItems(sceneFilesOf(project));
    const QString current = QString::fromStdString(project.defaultScene());
    // A default scene whose file is gone still shows, so saving keeps it unless the
    // user picks another.
    if (defaultScene_->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        defaultScene_->addItem(current);
    }
    defaultScene_->setCurrentIndex(defaultScene_->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    form->addRow(tr("Default scene"), defaultScene_);

    // However deep the project lies, its path wraps (inside a folder's name too), and it
    // can be copied whole.
    WrappingLabel* location = mutedWrappingLabel(toQString(project.rootDir()));
    location->setCopyable(true);
    form->addRow(tr("Location"), location);
    form->addRow(tr("Engine version"), mutedLabel(QString::fromStdString(project.engineVersion())));
    const std::int64_t created = project.createdUnix();
    form->addRow(tr("Created"),
                 mutedLabel(created < 1 ? QStringLiteral("Unknown")
                                        : QDateTime::fromSecsSinceEpoch(created).toString(Qt::TextDate)));
    layout->addLayout(form);

    layout->addWidget(okCancelButtons(*this, tr("Save"), QDialogButtonBox::Save));
}

void ProjectSettingsDialog::accept()
{
    const std::string name = name_->text().trimmed().toStdString();
    if (!orvane::Project::isValidName(name)) {
        QMessageBox::warning(this, tr("Invalid name"),
                             tr("Use letters, digits, spaces, '-' or '_' (max 64 characters)."), QMessageBox::Ok);
        return;
    }
    const std::string description = description_->toPlainText().toStdString();
    const std::string scene = defaultScene_->currentText().toStdString();
    // Only what the user changed here is written over the descriptor as its file holds
    // it now: a value another program changed meanwhile and left alone here is kept.
    const auto saved = project_.saveChanges([&](orvane::Project& current) {
        if (name != shownName_) {
            current.setName(name);
        }
        if (description != shownDescription_) {
            current.setDescription(description);
        }
        if (scene != shownScene_) {
            current.setDefaultScene(scene);
        }
    });
    if (!saved) {
        showPlainMessage(this, QMessageBox::Critical, tr("Save failed"), QString::fromStdString(saved.error().message));
        return;
    }
    QDialog::accept();
}

} // namespace orvane::app
