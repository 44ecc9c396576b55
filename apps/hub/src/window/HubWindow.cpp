#include <orvane/hub/HubWindow.h>

#include <exception>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/EditorsPage.h>
#include <orvane/hub/HeroBanner.h>
#include <orvane/hub/HubSettingsPage.h>
#include <orvane/hub/ProjectCardDelegate.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/render/RenderContext.h>

namespace orvane::app {
namespace {

const QString kHubDisplayName = QStringLiteral("Orvane Engine");
const QString kHubVersionText = QStringLiteral(ORVANE_ENGINE_VERSION);
const QString kHubBuildType = QStringLiteral("Release");

QLabel* styledLabel(const QString& text, const char* style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

HubWindow::HubWindow(AppContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setWindowTitle(tr("Orvane Hub"));
    setWindowIcon(theme::icon(QStringLiteral("logo")));
    resize(1240, 780);
    setMinimumSize(900, 600);
    setObjectName(QStringLiteral("hubRoot"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#hubRoot { background: #0f1014; }"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());

    pages_ = new QStackedWidget;
    pages_->addWidget(buildProjectsPage());
    editorsPage_ = new EditorsPage(nullptr);
    pages_->addWidget(editorsPage_);
    auto* settings = new HubSettingsPage(context_, nullptr);
    connect(settings, &HubSettingsPage::recentProjectsChanged, this, &HubWindow::refresh);
    pages_->addWidget(settings);
    pages_->addWidget(buildAboutPage());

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
    sidebar->setStyleSheet(QStringLiteral(
        "#hubSidebar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #171a21, stop:1 #121419);"
        " border-right: 1px solid #22252d; }"
        "QPushButton[nav=\"true\"] { text-align: left; padding: 10px 14px; border: none; border-radius: 8px;"
        " background: transparent; color: #9aa1ad; font-weight: 500; }"
        "QPushButton[nav=\"true\"]:hover { background: #1e222a; color: #e2e5ea; }"
        "QPushButton[nav=\"true\"]:checked { background: #1f2b42; color: #ffffff;"
        " border-left: 3px solid #4f8cff; padding-left: 11px; }"));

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
    words->addWidget(
        styledLabel(QStringLiteral("ORVANE"), "font-size: 15pt; font-weight: 800; letter-spacing: 5px; color: #f3f5f8;"));
    words->addWidget(styledLabel(tr("Engine Hub"), "color: #7c8494; font-size: 8.5pt; letter-spacing: 1px;"));
    header->addLayout(words);
    header->addStretch();
    layout->addLayout(header);
    layout->addSpacing(26);

    auto* newProject = new QPushButton(theme::icon(QStringLiteral("plus")), tr("New Project"));
    newProject->setProperty("accent", true);
    newProject->setMinimumHeight(38);
    newProject->setEnabled(false); // the new-project flow comes with the projects page actions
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

    layout->addWidget(styledLabel(
        tr("NAVIGATION"), "color: #5d6472; font-size: 8pt; font-weight: 700; letter-spacing: 1.5px; padding-left: 4px;"));
    layout->addSpacing(4);

    navigation_ = new QButtonGroup(this);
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
    footer->setStyleSheet(
        QStringLiteral("#hubFooter { background: #181b22; border: 1px solid #252932; border-radius: 10px; }"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 10, 12, 10);
    footerLayout->setSpacing(2);
    footerLayout->addWidget(styledLabel(QStringLiteral("%1 %2").arg(kHubDisplayName, kHubVersionText),
                                        "color: #d7dae0; font-weight: 600;"));
    footerLayout->addWidget(
        styledLabel(tr("%1 build · Vulkan 1.3 · Qt %2").arg(kHubBuildType, QString::fromLatin1(qVersion())),
                    "color: #7c8494; font-size: 8.5pt;"));
    layout->addWidget(footer);
    return sidebar;
}

QWidget* HubWindow::buildProjectsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 26, 30, 20);
    layout->setSpacing(14);

    hero_ = new HeroBanner;
    hero_->setMinimumHeight(150);
    auto* heroLayout = new QVBoxLayout(hero_);
    heroLayout->setContentsMargins(28, 22, 28, 22);
    heroTitle_ =
        styledLabel(tr("Welcome to Orvane"), "font-size: 21pt; font-weight: 700; color: #ffffff; background: transparent;");
    heroLayout->addStretch();
    heroLayout->addWidget(heroTitle_);
    layout->addWidget(hero_);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(styledLabel(tr("Recent projects"), "font-size: 13pt; font-weight: 650; color: #eef0f3;"));
    countLabel_ = new QLabel;
    countLabel_->setProperty("muted", true);
    titles->addWidget(countLabel_);
    header->addLayout(titles);
    header->addStretch();
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("hubSearch"));
    search->setPlaceholderText(tr("Search projects"));
    search->setClearButtonEnabled(true);
    search->setFixedWidth(260);
    search->setMinimumHeight(32);
    header->addWidget(search);
    layout->addLayout(header);

    model_ = new ProjectListModel(context_.recentProjects(), this);
    filter_ = new ProjectFilterModel(this);
    filter_->setSourceModel(model_);
    connect(search, &QLineEdit::textChanged, filter_, &ProjectFilterModel::setSearch);

    auto* content = new QWidget;
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("hubProjects"));
    list_->setViewMode(QListView::IconMode);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new ProjectCardDelegate(list_));
    list_->setModel(filter_);
    contentLayout->addWidget(list_, 1);
    details_ = new ProjectDetailsPanel;
    contentLayout->addWidget(details_);

    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    details_->showProject(current);
                }
            });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        emit openProjectRequested(index.data(ProjectListModel::DescriptorPathRole).toString());
    });
    connect(details_, &ProjectDetailsPanel::openRequested, this, &HubWindow::openProjectRequested);

    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto* emptyTitle = styledLabel(tr("No projects yet"), "font-size: 14pt; font-weight: 650; color: #eef0f3;");
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText = new QLabel(tr("Start from a template – an empty world, a basic scene or a PBR material showcase."));
    emptyText->setProperty("muted", true);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch();

    projectsStack_ = new QStackedWidget;
    projectsStack_->addWidget(content);
    projectsStack_->addWidget(empty);
    layout->addWidget(projectsStack_, 1);
    return page;
}

QWidget* HubWindow::buildAboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 26, 30, 20);
    layout->setSpacing(12);
    layout->addWidget(styledLabel(tr("About Orvane"), "font-size: 18pt; font-weight: 700; color: #f0f2f5;"));

    // Rich text: every filled-in value is our own constant or Qt's version.
    auto* text = new QLabel(tr("<p><b>%1</b> %2 (%3 build)<br>Qt %4 · C++23 · Vulkan 1.3 renderer</p>"
                               "<p>Engine modules: core, platform, scene/ECS (own entity registry), renderer "
                               "(Vulkan, render graph), project, runtime. Hub and Editor share one executable.</p>")
                                .arg(kHubDisplayName, kHubVersionText, kHubBuildType,
                                     QString::fromLatin1(qVersion())));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(8);
    auto* section = new QLabel(tr("Graphics devices"));
    section->setProperty("section", true);
    layout->addWidget(section);

    devicesLabel_ = new QLabel(tr("Querying…"));
    devicesLabel_->setObjectName(QStringLiteral("hubDevices"));
    devicesLabel_->setTextFormat(Qt::PlainText);
    devicesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    devicesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    devicesLabel_->setStyleSheet(
        QStringLiteral("font-family: monospace; background: #15171c; border: 1px solid #262a33;border-radius: 10px;"
                       " padding: 14px; color: #c9ced6;"));
    layout->addWidget(devicesLabel_);
    layout->addStretch();
    return page;
}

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

void HubWindow::updateEmptyState()
{
    const int count = model_->rowCount();
    projectsStack_->setCurrentIndex(count == 0 ? 1 : 0);
    countLabel_->setText(count == 0   ? tr("Nothing here yet")
                         : count == 1 ? tr("1 project")
                                      : tr("%1 projects").arg(count));
    heroTitle_->setText(count > 0 ? tr("Welcome back") : tr("Welcome to Orvane"));
}

void HubWindow::refresh()
{
    const QString current = list_->currentIndex().data(ProjectListModel::DescriptorPathRole).toString();
    model_->reload();
    updateEmptyState();
    if (!current.isEmpty()) {
        const QModelIndex index = filter_->mapFromSource(model_->indexOf(current));
        if (index.isValid()) {
            list_->setCurrentIndex(index);
            list_->scrollTo(index);
            details_->showProject(index);
        }
    }
    if (!list_->currentIndex().isValid() && filter_->rowCount() > 0) {
        list_->setCurrentIndex(filter_->index(0, 0));
        details_->showProject(filter_->index(0, 0));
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
    pages_->setCurrentIndex(EditorsPageIndex);
    if (!message.isEmpty()) {
        editorsPage_->showMessage(message, true);
    }
}

} // namespace orvane::app
