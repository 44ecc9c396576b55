/*
 * Shows the hub's preferences and writes them back as soon as a control changes, without a
 * separate save step. The constructor fills the controls from the loaded preferences before
 * connecting them; from then on commit gathers their values and saves. The GPU list is filled
 * later, after the page is first shown, because it needs a Vulkan instance. While filling_ is set
 * commit does nothing, so changes made by the code are not saved as choices of the user. The
 * project and editor cards also act directly on the recent list and the stored window layout.
 */
#include <orvane/hub/HubSettingsPage.h>

#include <exception>
#include <filesystem>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/DeviceEnumeration.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include "Card.h"

namespace orvane::app {
namespace {

// Item data for the entries that are not devices. Device indices start at zero, so negative values
// cannot collide with them.
constexpr int kAutomaticGpu = -1;
constexpr int kNoVulkan = -2;

// Gives the forms of all cards the same spacing and alignment; the caller fills the form and hands
// it to settingsCard.
QFormLayout* cardForm()
{
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QFrame* settingsCard(const QString& title, const QString& text, QFormLayout* form)
{
    return makeCard(QStringLiteral("settingsCard"), title, text, 10, form);
}

} // namespace

HubSettingsPage::HubSettingsPage(AppContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      preferences_(Preferences::load())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 26, 30, 20);
    layout->setSpacing(16);
    layout->addWidget(pageTitle(tr("Settings")));

    auto* graphics = cardForm();
    // Object names let tests and style sheets find the controls.
    gpuBox_ = new QComboBox;
    gpuBox_->setObjectName(QStringLiteral("gpu"));
    gpuBox_->setMinimumWidth(360);
    graphics->addRow(tr("GPU"), gpuBox_);
    gpuInfo_ = new QLabel;
    gpuInfo_->setObjectName(QStringLiteral("gpuInfo"));
    gpuInfo_->setTextFormat(Qt::PlainText);
    gpuInfo_->setProperty(theme::kMuted, true);
    graphics->addRow(gpuInfo_);
    validationBox_ = new QComboBox;
    validationBox_->setObjectName(QStringLiteral("validation"));
    // The position of an item is the value stored in the preferences (0 automatic, 1 on, 2 off),
    // so reordering these would change the meaning of saved settings.
    validationBox_->addItems({tr("Automatic (on in Debug builds)"), tr("Always on"), tr("Off")});
    graphics->addRow(tr("Validation layers"), validationBox_);
    vsyncBox_ = new QCheckBox(tr("Pace frames to the display refresh rate"));
    graphics->addRow(tr("V-Sync"), vsyncBox_);
    layout->addWidget(settingsCard(tr("Graphics"),
                                   tr("Device and debugging options for the Vulkan renderer. Command-line flags "
                                      "(--gpu, --validation, --no-vsync) take precedence."),
                                   graphics));

    auto* projects = cardForm();
    auto* locationRow = new QHBoxLayout;
    location_ = new QLineEdit;
    // With the field left empty, the placeholder shows the folder that applies instead.
    location_->setPlaceholderText(preferences_.effectiveProjectsDirectory());
    locationRow->addWidget(location_, 1);
    auto* browseButton = new QPushButton(theme::icon(QStringLiteral("open")), tr("Browse…"));
    locationRow->addWidget(browseButton);
    projects->addRow(tr("Default location"), locationRow);
    auto* prune = new QPushButton(theme::icon(QStringLiteral("trash")), tr("Remove missing projects from the list"));
    projects->addRow(prune);
    layout->addWidget(
        settingsCard(tr("Projects"), tr("Where new projects are created and recent-list maintenance."), projects));

    auto* editor = cardForm();
    auto* reset = new QPushButton(tr("Reset editor window layout"));
    editor->addRow(reset);
    layout->addWidget(settingsCard(tr("Editor"), tr("Window layout is remembered between sessions."), editor));

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setProperty(theme::kMuted, true);
    layout->addWidget(status_);
    layout->addStretch();

    filling_ = true;
    validationBox_->setCurrentIndex(preferences_.validation);
    vsyncBox_->setChecked(preferences_.vsync);
    location_->setText(preferences_.projectsDirectory);
    filling_ = false;

    // Changes made while populateGpus fills the box do not count as a choice. Only after a real
    // one does commit store the GPU.
    connect(gpuBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) {
            gpuChosen_ = true;
        }
        commit();
    });
    connect(validationBox_, &QComboBox::currentIndexChanged, this, &HubSettingsPage::commit);
    connect(vsyncBox_, &QCheckBox::toggled, this, &HubSettingsPage::commit);
    // Commits when editing ends, not on each keystroke, so half-typed paths are not saved.
    connect(location_, &QLineEdit::editingFinished, this, &HubSettingsPage::commit);
    connect(browseButton, &QPushButton::clicked, this, &HubSettingsPage::browse);
    connect(prune, &QPushButton::clicked, this, &HubSettingsPage::removeMissingProjects);
    connect(reset, &QPushButton::clicked, this, &HubSettingsPage::resetEditorLayout);
}

void HubSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!gpuListRequested_) {
        gpuListRequested_ = true;
        // Runs once control returns to the event loop, so that creating the Vulkan instance does
        // not hold up this event. The flag above is set first, so showing the page again does not
        // list the devices again.
        QTimer::singleShot(0, this, &HubSettingsPage::populateGpus);
    }
}

void HubSettingsPage::commit()
{
    if (filling_) {
        return;
    }
    // Kept to tell afterwards whether a graphics setting changed.
    const Preferences before = preferences_;
    // Without a choice by the user the box may not reflect the stored GPU: if device 1 is stored
    // but not listed, the box falls back to Automatic. Toggling V-Sync must then still save device
    // 1, not Automatic.
    if (gpuBox_->isEnabled() && gpuListRequested_ && gpuChosen_) {
        const int chosen = gpuBox_->currentData().toInt();
        // A device index is stored as it is; the negative value of Automatic becomes an empty
        // optional.
        preferences_.gpu =
            chosen >= 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(chosen)) : std::nullopt;
    }
    preferences_.validation = validationBox_->currentIndex();
    preferences_.vsync = vsyncBox_->isChecked();
    preferences_.projectsDirectory = location_->text().trimmed();
    preferences_.save();

    // The projects folder is left out of the comparison, as the message about the next start
    // concerns graphics only.
    const bool graphicsChanged = before.gpu != preferences_.gpu || before.validation != preferences_.validation ||
                                 before.vsync != preferences_.vsync;
    status_->setText(graphicsChanged ? tr("Saved. Graphics changes take effect the next time Orvane starts.")
                                     : tr("Saved."));
}

// Lists the Vulkan devices under an Automatic entry and selects the stored one. A failure becomes
// an entry in the box, so the rest of the page stays usable.
void HubSettingsPage::populateGpus()
{
    // Adding the first item to an empty box already changes its current index, which would
    // otherwise mark a choice and save it.
    filling_ = true;
    gpuBox_->clear();
    gpuBox_->addItem(tr("Automatic — best suitable GPU"), kAutomaticGpu);
    try {
        rhi::InstanceConfig config;
        config.applicationName = "Orvane (settings)";
        // Needed only for listing the devices; it is destroyed at the end of the try block.
        const rhi::Instance instance(config);
        const std::vector<rhi::DeviceCandidate> candidates = rhi::enumerateDevices(instance.handle(), true);
        // A combo box uses a QStandardItemModel unless given another, which is what allows single
        // entries to be disabled below.
        auto* model = qobject_cast<QStandardItemModel*>(gpuBox_->model());
        for (const rhi::DeviceCandidate& candidate : candidates) {
            QString text = QStringLiteral("[%1] %2 — %3 — Vulkan %4")
                               .arg(QString::number(candidate.index), QString::fromStdString(candidate.caps.name),
                                    QString::fromStdString(candidate.caps.typeName()),
                                    QString::fromStdString(rhi::versionString(candidate.caps.apiVersion)));
            if (!candidate.suitable) {
                text += tr("  (unsuitable)");
            }
            // The device index goes in as item data because it is not the row: Automatic takes row
            // 0, so the first device listed is in row 1.
            gpuBox_->addItem(text, static_cast<int>(candidate.index));
            if (!candidate.suitable) {
                // The item just added is the last one. Unsuitable devices stay visible but cannot
                // be picked, with the reason as their tooltip.
                QStandardItem* item = model->item(gpuBox_->count() - 1);
                item->setEnabled(false);
                item->setToolTip(QString::fromStdString(candidate.reason));
            }
        }
    } catch (const std::exception& error) {
        gpuBox_->addItem(tr("Vulkan unavailable: %1").arg(QString::fromUtf8(error.what())), kNoVulkan);
        // Disabling the box also makes commit skip it, so the stored GPU survives a session in
        // which Vulkan cannot be used.
        gpuBox_->setEnabled(false);
    }
    const int stored = preferences_.gpu ? static_cast<int>(*preferences_.gpu) : kAutomaticGpu;
    // Looks the stored value up by item data, and falls back to row 0, Automatic, when that device
    // is not listed.
    const int match = gpuBox_->findData(stored);
    gpuBox_->setCurrentIndex(match >= 0 ? match : 0);

    // This is the GPU the running renderer uses, which may differ from the one selected above
    // until the next start. Without a renderer its error text takes the place of the name.
    if (render::RenderContext* renderContext = context_.renderContext()) {
        gpuInfo_->setText(tr("In use now: %1").arg(QString::fromStdString(renderContext->caps().name)));
    } else {
        gpuInfo_->setText(context_.rendererError());
    }
    filling_ = false;
}

void HubSettingsPage::browse()
{
    const QString folder = askFolder(this, tr("Default project location"), preferences_.effectiveProjectsDirectory());
    if (folder.isEmpty()) {
        return;
    }
    location_->setText(folder);
    // setText does not emit editingFinished, so the new folder has to be committed here. An empty
    // answer returned earlier and left the setting alone.
    commit();
}

void HubSettingsPage::removeMissingProjects()
{
    ProjectRegistry& registry = context_.recentProjects();
    // The loop walks its own copy, because remove changes the registry's list along the way.
    const std::vector<RecentProject> entries = registry.entries();
    int removed = 0;
    for (const RecentProject& entry : entries) {
        // The entry is counted only if the registry reports that it was removed, so the message
        // matches what really left the list.
        if (!QFileInfo::exists(toQString(entry.path)) && registry.remove(entry.path)) {
            ++removed;
        }
    }
    context_.saveRecentProjects();
    // Comes after saving, so that whoever listens can refresh from the list in its final state.
    emit recentProjectsChanged();
    status_->setText(removed == 1 ? tr("Removed 1 missing project.") : tr("Removed %1 missing projects.").arg(removed));
}

void HubSettingsPage::resetEditorLayout()
{
    // Opens the application's default settings store. Both keys are removed, the window state and
    // its geometry, as either one left behind would keep part of the old layout.
    QSettings settings;
    settings.remove(QStringLiteral("editor/state"));
    settings.remove(QStringLiteral("editor/geometry"));
    status_->setText(tr("The editor will open with the default layout."));
}

} // namespace orvane::app
