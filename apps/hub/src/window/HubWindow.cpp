/*
 * Builds the hub's main window, a sidebar beside a stack of four pages, and keeps the project list
 * and its selection current. The sidebar's button ids are the indexes of the stack, so both sides
 * have to keep the same order. refresh() reloads the projects, puts the selection back and leaves
 * the details panel to follow the list's current index. The first time the window is shown it
 * schedules the banner picture and the look for a newer hub, and local files dropped on it are
 * handed on as existing projects.
 */
#include <orvane/hub/HubWindow.h>

#include <exception>
#include <utility>

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/EditorsPage.h>
#include <orvane/hub/HubSettingsPage.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/render/RenderContext.h>

#include "../Card.h"
#include "HubText.h"

namespace orvane::app {
namespace {

constexpr QSize kDefaultSize(1240, 780);

// `text` as a part of a wrapped line that stays on one line: its spaces do not
// break, nor does a hyphen (a version's "0.1.0-beta.3").
QString unbroken(QString text)
{
    // Spaces become U+00A0, and a U+2060 word joiner after each hyphen takes away the break that a
    // line may have there. "Vulkan 1.3" thus moves to the next line whole.
    text.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    return text.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
}

} // namespace

HubWindow::HubWindow(AppContext& context, QWidget* parent)
    : HubWindow(context, launcher::ReleaseSource::fromBuild(), parent)
{
}

// source has been moved into source_ by the time the body runs, so the body has to read source_.
// The order of the body matters too: refresh needs the list, models and panel that
// buildProjectsPage makes.
HubWindow::HubWindow(AppContext& context, launcher::ReleaseSource source, QWidget* parent)
    : QWidget(parent),
      context_(context),
      source_(std::move(source))
{
    setWindowTitle(tr("Orvane Hub"));
    setWindowIcon(theme::icon(QStringLiteral("logo")));
    // A screen smaller than the usual size (a laptop's) gets a window that fits it.
    const QScreen* place = screen();
    // boundedTo takes the smaller value for each side: 1366 by 728 available gives 1240 by 728.
    // The minimum size set next wins over it, so a screen with less than 900 by 600 still gets a
    // window of that size.
    resize(place != nullptr ? kDefaultSize.boundedTo(place->availableSize()) : kDefaultSize);
    setMinimumSize(900, 600);
    setObjectName(QStringLiteral("hubRoot"));
    // A QWidget subclass without a paintEvent of its own needs this attribute for its style sheet
    // background to be drawn.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());

    pages_ = new QStackedWidget;
    // The pages are added in the order of the sidebar's entries: projects 0, editors 1, settings
    // 2, about 3. A page put in between needs its button at the same place, and the page constants
    // must follow.
    pages_->addWidget(buildProjectsPage());
    editorsPage_ = new EditorsPage(source_, nullptr);
    pages_->addWidget(editorsPage_);
    auto* settings = new HubSettingsPage(context_, nullptr);
    connect(settings, &HubSettingsPage::recentProjectsChanged, this, &HubWindow::refresh);
    pages_->addWidget(settings);
    pages_->addWidget(buildAboutPage());

    setAcceptDrops(true);
    refresh();
    layout->addWidget(pages_, 1);
    updateEmptyState();
}

QWidget* HubWindow::buildSidebar()
{
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("hubSidebar"));
    sidebar->setFixedWidth(248);
    sidebar->setAttribute(Qt::WA_StyledBackground, true);

    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(18, 24, 18, 20);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setPixmap(theme::icon(QStringLiteral("logo")).pixmap(QSize(34, 34), devicePixelRatioF()));
    header->addWidget(logo);
    header->addSpacing(8);
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(namedHubLabel(QStringLiteral("ORVANE"), "hubWordMark"));
    words->addWidget(namedHubLabel(tr("Engine Hub"), "hubTagline"));
    header->addLayout(words);
    header->addStretch();
    layout->addLayout(header);
    layout->addSpacing(26);

    auto* newProject = new QPushButton(theme::icon(QStringLiteral("plus")), tr("New Project"));
    newProject->setProperty(theme::kAccent, true);
    newProject->setMinimumHeight(38);
    connect(newProject, &QPushButton::clicked, this, &HubWindow::newProject);
    layout->addWidget(newProject);
    layout->addSpacing(6);

    auto* join = new QPushButton(theme::icon(QStringLiteral("users")), tr("Join Live Session…"));
    join->setObjectName(QStringLiteral("hubJoinSession"));
    join->setMinimumHeight(34);
    join->setToolTip(tr("Edit together with someone hosting a session on your network or over "
                        "a TCP and UDP tunnelling service"));
    connect(join, &QPushButton::clicked, this, &HubWindow::joinSessionRequested);
    layout->addWidget(join);
    layout->addSpacing(18);

    layout->addWidget(namedHubLabel(tr("NAVIGATION"), "hubNavigationCaption"));
    layout->addSpacing(4);

    navigation_ = new QButtonGroup(this);
    // QT_TR_NOOP only marks the texts for translation; tr() in the loop looks them up.
    const struct {
        const char* text;
        const char* icon;
    } entries[] = {{QT_TR_NOOP("Projects"), "folder"},
                   {QT_TR_NOOP("Editors"), "cube"},
                   {QT_TR_NOOP("Settings"), "settings"},
                   {QT_TR_NOOP("About"), "info"}};
    int id = 0;
    for (const auto& entry : entries) {
        auto* button = new QPushButton(theme::icon(QString::fromLatin1(entry.icon)), tr(entry.text));
        button->setProperty("nav", true);
        button->setCheckable(true);
        button->setIconSize(QSize(18, 18));
        navigation_->addButton(button, id++);
        layout->addWidget(button);
    }
    navigation_->button(ProjectsPage)->setChecked(true);
    // idClicked comes from the user's click, not from setChecked. pages_ does not exist yet while
    // the sidebar is built, but the constructor has made it by the first click.
    connect(navigation_, &QButtonGroup::idClicked, this, [this](int page) {
        pages_->setCurrentIndex(page);
        if (page == AboutPage) {
            updateAbout();
        }
    });
    layout->addStretch();

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("hubFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 10, 12, 10);
    footerLayout->setSpacing(2);
    // The sidebar's width is fixed and the texts' widths depend on the font: they
    // wrap rather than lose their last characters, and only between their parts.
    QLabel* version = namedHubLabel(QStringLiteral("%1 %2").arg(unbroken(hubDisplayName()), unbroken(hubVersionText())),
                                    "hubVersion");
    // The no-break space before each dot ties the dot to the part before it, and the plain space
    // after it is where the line may wrap: a new line starts with a part, not with a dot.
    QLabel* build =
        namedHubLabel(QStringLiteral("%1\u00a0· %2\u00a0· %3")
                          .arg(unbroken(tr("%1 build").arg(hubBuildType())), unbroken(QStringLiteral("Vulkan 1.3")),
                               unbroken(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())))),
                      "hubBuild");
    for (QLabel* label : {version, build}) {
        label->setWordWrap(true);
        footerLayout->addWidget(label);
    }
    layout->addWidget(footer);
    return sidebar;
}

QWidget* HubWindow::buildAboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 26, 30, 20);
    layout->setSpacing(12);
    layout->addWidget(pageTitle(tr("About Orvane")));

    // Rich text: every filled-in value is our own constant or Qt's version.
    auto* text =
        new QLabel(tr("<p><b>%1</b> %2 (%3 build)<br>Qt %4 · C++23 · Vulkan 1.3 renderer</p>"
                      "<p>Engine modules: core, platform, scene/ECS (own entity registry), renderer "
                      "(Vulkan, render graph), project, runtime. Hub and Editor share one executable.</p>")
                       .arg(hubDisplayName(), hubVersionText(), hubBuildType(), QString::fromLatin1(qVersion())));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(sectionLabel(tr("Graphics devices")));

    devicesLabel_ = new QLabel(tr("Querying…"));
    devicesLabel_->setObjectName(QStringLiteral("hubDevices"));
    devicesLabel_->setTextFormat(Qt::PlainText);
    devicesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    devicesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(devicesLabel_);
    layout->addStretch();
    return page;
}

// Asks for the graphics devices on the first visit to the About page, so opening the hub does not
// wait for that query. Either the list or the error replaces the placeholder text.
void HubWindow::updateAbout()
{
    if (devicesQueried_) {
        return;
    }
    // Set first: a failed query is reported once, not retried on every visit.
    devicesQueried_ = true;
    try {
        devicesLabel_->setText(QString::fromStdString(render::RenderContext::describeDevices(true)).trimmed());
    } catch (const std::exception& error) {
        devicesLabel_->setText(tr("Vulkan is not available: %1").arg(QString::fromUtf8(error.what())));
    }
}

void HubWindow::refresh()
{
    // The path is kept rather than the index, which the reset makes invalid. With nothing
    // selected, data() on the invalid index gives an empty string and no selection is put back.
    const QString current = list_->currentIndex().data(ProjectListModel::DescriptorPathRole).toString();
    // A model reset: the list has no current index afterwards.
    model_->reload();
    updateEmptyState();
    if (!current.isEmpty()) {
        selectDescriptor(current);
    }
    // The details panel follows the current index (see buildProjectsPage).
    if (!list_->currentIndex().isValid() && filter_->rowCount() > 0) {
        // Reached when nothing was selected or the selected project has gone: the first card in
        // the filter's order is taken. A search that hides every card leaves no row to take, and
        // the panel is hidden below.
        list_->setCurrentIndex(filter_->index(0, 0));
    }
    if (!list_->currentIndex().isValid()) {
        details_->hide();
    }
}

void HubWindow::showEditorsPage(const QString& message)
{
    show();
    raise();
    if (navigation_ != nullptr) {
        navigation_->button(EditorsPageIndex)->setChecked(true);
    }
    // Checking the button does not emit idClicked, so the page is switched here by hand.
    pages_->setCurrentIndex(EditorsPageIndex);
    if (!message.isEmpty()) {
        editorsPage_->showMessage(message, true);
    }
}

void HubWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the window is hidden and shown, so the flags limit both jobs
    // to the first. The timers let the event loop run before the render, which blocks this thread,
    // and are dropped with the window since it is their context object.
    if (!heroRenderScheduled_) {
        heroRenderScheduled_ = true;
        QTimer::singleShot(60, this, &HubWindow::renderHero);
    }
    if (!updateCheckScheduled_) {
        updateCheckScheduled_ = true;
        QTimer::singleShot(1500, this, &HubWindow::checkForHubUpdate);
    }
}

void HubWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Takes drags with web addresses too; dropEvent passes on the ones that are local files.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void HubWindow::dropEvent(QDropEvent* event)
{
    // Copied first: a warning box runs an event loop, and the drag's data belongs to
    // the drag.
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            addExistingProject(url.toLocalFile());
        }
    }
    event->acceptProposedAction();
}

} // namespace orvane::app
