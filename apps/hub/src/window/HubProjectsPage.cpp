// The hub window's projects page: the banner with the two main actions, the grid of
// recent projects with search and sort, the details column and the empty state.

#include <orvane/hub/HubWindow.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <glm/vec3.hpp>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/core/Log.h>
#include <orvane/hub/HeroBanner.h>
#include <orvane/hub/ProjectCardDelegate.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>

#include "HubText.h"

namespace orvane::app {
namespace {

// The picture of the empty project list: faint rings and a glow around the logo.
class EmptyIllustration : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints back to front: the rings, the glow over them, the logo on top. The rings reach 72
    // pixels from the centre, so the widget needs about 146 pixels a side to show them whole;
    // buildProjectsPage fixes it at 150.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        QColor accent = theme::colour::kAccent;
        painter.setBrush(Qt::NoBrush);
        // Radius and opacity of each ring, from the outside in. The outermost is the strongest, 54
        // of 255 or about 21 percent, and the innermost the faintest at 18, about 7 percent.
        for (const auto& [radius, alpha] : {std::pair{72, 54}, std::pair{56, 36}, std::pair{40, 18}}) {
            accent.setAlpha(alpha);
            painter.setPen(QPen(accent, 1.2));
            painter.drawEllipse(centre, radius, radius);
        }
        QRadialGradient glow(centre, 60);
        accent.setAlpha(70);
        glow.setColorAt(0, accent);
        // The same colour at zero alpha, so the tint fades without a shift. Past the 60 pixel
        // radius the gradient goes on with this transparent stop, and filling the whole rectangle
        // leaves the corners as they were.
        accent.setAlpha(0);
        glow.setColorAt(1, accent);
        painter.fillRect(rect(), glow);
        const int x = static_cast<int>(centre.x());
        const int y = static_cast<int>(centre.y());
        theme::icon(QStringLiteral("logo")).paint(&painter, QRect(x - 28, y - 28, 56, 56));
    }
};

} // namespace

// Makes the page and fills the members that the window's other methods work on: hero_, heroTitle_,
// countLabel_, model_, filter_, list_, details_ and projectsStack_. It has to run before refresh,
// updateEmptyState or renderHero, which use them without a null check. The page is returned
// without a parent; the stack it is added to takes it over.
QWidget* HubWindow::buildProjectsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 26, 30, 18);
    layout->setSpacing(18);

    hero_ = new HeroBanner;
    auto* heroLayout = new QVBoxLayout(hero_);
    heroLayout->setContentsMargins(30, 24, 30, 24);
    heroLayout->setSpacing(6);
    // Each line only as wide as its text: the banner's picture starts where they end.
    heroTitle_ = namedHubLabel(tr("Welcome to Orvane"), "hubGreeting");
    heroLayout->addWidget(heroTitle_, 0, Qt::AlignLeft);
    heroLayout->addWidget(namedHubLabel(tr("Build photoreal worlds on a Vulkan 1.3 renderer.\n"
                                           "Create a project or pick up where you left off."),
                                        "hubBannerText"),
                          0, Qt::AlignLeft);
    heroLayout->addStretch();
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* create = new QPushButton(theme::icon(QStringLiteral("plus")), tr("New Project"));
    create->setProperty(theme::kAccent, true);
    connect(create, &QPushButton::clicked, this, &HubWindow::newProject);
    actions->addWidget(create);
    auto* open = new QPushButton(theme::icon(QStringLiteral("open")), tr("Open Project…"));
    open->setObjectName(QStringLiteral("hubOpenProject"));
    connect(open, &QPushButton::clicked, this, &HubWindow::openFromDisk);
    actions->addWidget(open);
    actions->addStretch();
    heroLayout->addLayout(actions);
    layout->addWidget(hero_);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(namedHubLabel(tr("Recent projects"), "hubListTitle"));
    countLabel_ = new QLabel;
    countLabel_->setProperty(theme::kMuted, true);
    titles->addWidget(countLabel_);
    header->addLayout(titles);
    header->addStretch();
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("hubSearch"));
    search->setPlaceholderText(tr("Search projects"));
    search->addAction(theme::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search->setClearButtonEnabled(true);
    search->setFixedWidth(260);
    search->setMinimumHeight(32);
    header->addWidget(search);
    auto* sort = new QComboBox;
    sort->setObjectName(QStringLiteral("hubSort"));
    sort->addItems({tr("Last opened"), tr("Name")});
    sort->setMinimumHeight(32);
    header->addWidget(sort);
    layout->addLayout(header);

    // The cards pass through two models: model_ holds the recent projects, filter_ in front of it
    // applies search and order. The view's indexes belong to filter_, while updateEmptyState
    // counts the rows of model_.
    model_ = new ProjectListModel(context_.recentProjects(), this);
    filter_ = new ProjectFilterModel(this);
    filter_->setSourceModel(model_);
    // Matches the sort box, which shows its first entry once the items are added. That happened
    // before the connection below, so no signal sets the first order.
    filter_->setSort(ProjectFilterModel::Sort::LastOpened);
    connect(search, &QLineEdit::textChanged, filter_, &ProjectFilterModel::setSearch);
    // Index 0 is "Last opened" and the other entry is "Name", in the order of addItems above;
    // reordering the entries means changing this test too.
    connect(sort, &QComboBox::currentIndexChanged, filter_, [this](int index) {
        filter_->setSort(index == 0 ? ProjectFilterModel::Sort::LastOpened : ProjectFilterModel::Sort::Name);
    });

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("projectList"));
    list_->setViewMode(QListView::IconMode);
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setUniformItemSizes(true);
    list_->setGridSize(ProjectCardDelegate::kCardSize);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAttribute(Qt::WA_Hover, true);
    list_->setItemDelegate(new ProjectCardDelegate(list_));
    // However narrow the window, one whole card beside the details, with the scroll
    // bar that a long list brings.
    list_->setMinimumWidth(ProjectCardDelegate::kCardSize.width() +
                           list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_));
    // setModel gives the view a new selection model, so the currentChanged connection further down
    // has to come after it. Setting another model later would leave that connection on the old
    // selection model.
    list_->setModel(filter_);

    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto* illustration = new EmptyIllustration;
    illustration->setFixedSize(150, 150);
    emptyLayout->addWidget(illustration, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(6);
    auto* emptyTitle = namedHubLabel(tr("No projects yet"), "hubEmptyTitle");
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText =
        new QLabel(tr("Start from a template – an empty world, a basic scene or a PBR material showcase."));
    emptyText->setProperty(theme::kMuted, true);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch();

    details_ = new ProjectDetailsPanel;
    details_->hide();

    auto* content = new QWidget;
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(14);
    contentLayout->addWidget(list_, 1);
    contentLayout->addWidget(details_, 0, Qt::AlignTop);

    projectsStack_ = new QStackedWidget;
    // Index 0 is the grid with its details, index 1 the empty state; updateEmptyState switches by
    // these numbers.
    projectsStack_->addWidget(content);
    projectsStack_->addWidget(empty);
    layout->addWidget(projectsStack_, 1);

    // Activation is a click, double click or Return, as the platform has it. A project that is
    // gone gets a warning with its path and stays in the list, since nothing here removes the
    // entry.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        const QString descriptor = index.data(ProjectListModel::DescriptorPathRole).toString();
        if (index.data(ProjectListModel::ExistsRole).toBool()) {
            emit openProjectRequested(descriptor);
        } else {
            showPlainMessage(this, QMessageBox::Warning, tr("Project missing"),
                             tr("The project was moved or deleted:\n%1").arg(descriptor));
        }
    });
    connect(list_, &QListView::customContextMenuRequested, this, &HubWindow::showContextMenu);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, details_, &ProjectDetailsPanel::showProject);
    connect(details_, &ProjectDetailsPanel::openRequested, this, &HubWindow::openProjectRequested);
    connect(details_, &ProjectDetailsPanel::settingsRequested, this, &HubWindow::openProjectSettings);
    connect(details_, &ProjectDetailsPanel::revealRequested, this, &HubWindow::revealFolder);
    connect(details_, &ProjectDetailsPanel::removeRequested, this, &HubWindow::removeFromList);
    return page;
}

void HubWindow::updateEmptyState()
{
    // The unfiltered count: a search that hides every card keeps the grid.
    const int count = model_->rowCount();
    projectsStack_->setCurrentIndex(count == 0 ? 1 : 0);
    countLabel_->setText(count == 0   ? tr("Nothing here yet")
                         : count == 1 ? tr("1 project")
                                      : tr("%1 projects").arg(count));
    heroTitle_->setText(count > 0 ? tr("Welcome back") : tr("Welcome to Orvane"));
}

// Holds back banner renders while held is true. Renders asked for in that time are remembered as
// the one flag heroDue_, so releasing the hold starts a single render however many were asked for,
// and none if there were none.
void HubWindow::holdBanner(bool held)
{
    heroHeld_ = held;
    if (!held && heroDue_) {
        // Cleared before the timer starts, so a second release without a new request does not
        // render again. If the hold is back when the timer fires, renderHero sets the flag once
        // more.
        heroDue_ = false;
        QTimer::singleShot(60, this, &HubWindow::renderHero);
    }
}

// Renders the showcase template into a still picture for the banner. Without a renderer, without a
// captured image or after an exception the banner is left as it was.
void HubWindow::renderHero()
{
    if (heroHeld_) {
        heroDue_ = true;
        return;
    }
    render::Renderer* renderer = context_.renderer();
    if (renderer == nullptr) {
        return;
    }
    const std::unique_ptr<Scene> scene = createTemplateScene(ProjectTemplate::Showcase);
    scene->updateWorldTransforms();
    FlyCameraController camera;
    camera.fovDegrees = 32.0f;
    camera.setPosition(glm::vec3(4.6f, 1.5f, 5.4f));
    camera.lookAt(glm::vec3(0.9f, 1.05f, 0.0f));

    // The part of the banner beside its text, in device pixels, so the banner stays
    // sharp on high-density screens; never smaller than a useful picture, which the
    // banner then scales to cover that part.
    const qreal ratio = devicePixelRatioF();
    const QSize area = hero_->pictureArea().size();
    // At a ratio of 1.5 an area of 400 by 200 gives 600 by 300 pixels; at 1.0 an area of 200 by 90
    // is raised to 400 by 120. The height is therefore never zero when the aspect ratio is divided
    // below.
    const int width = std::max(400, static_cast<int>(std::lround(area.width() * ratio)));
    const int height = std::max(120, static_cast<int>(std::lround(area.height() * ratio)));
    render::RenderSettings settings;
    settings.shadowDistance = 20.0f;
    try {
        const auto captured = renderer->capture(
            *scene, camera.view(static_cast<float>(width) / static_cast<float>(height)),
            VkExtent2D{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, settings);
        if (!captured) {
            return;
        }
        // This QImage only borrows the captured bytes, four to a pixel and without padding between
        // rows. copy() gives the banner pixels of its own, which must happen before captured is
        // destroyed at the end of the block.
        QImage image =
            QImage(captured->pixels.data(), static_cast<int>(captured->width), static_cast<int>(captured->height),
                   static_cast<qsizetype>(captured->width) * 4, QImage::Format_RGBA8888)
                .copy();
        // Tells Qt that these are device pixels: 600 of them at a ratio of 1.5 are drawn 400 units
        // wide.
        image.setDevicePixelRatio(ratio);
        hero_->setBackground(std::move(image));
    } catch (const std::exception& error) {
        // The hub works without the picture, and this method runs from a timer: an exception that
        // got out would pass through Qt's event loop, which does not support that.
        log::warn("Hub", "hero render failed: {}", error.what());
    }
}

} // namespace orvane::app
