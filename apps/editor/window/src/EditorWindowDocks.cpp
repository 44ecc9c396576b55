#include <orvane/editor/EditorWindow.h>

#include <functional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QStackedWidget>
#include <QTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/appcommon/WidgetSnapshot.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>

#include "ContentWatch.h"
#include "PanelTable.h"
#include "SceneAssets.h"

namespace orvane::editor {

namespace {

QWidget* makeDockTitleBar(QMainWindow* window, QDockWidget* dock, const QString& iconName,
                          std::function<void()> toMainArea)
{
    auto* bar = new QWidget(dock);
    bar->setObjectName(QStringLiteral("dockTitle"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 5, 6, 5);
    layout->setSpacing(7);
    auto* icon = new QLabel(bar);
    icon->setPixmap(app::theme::icon(iconName).pixmap(QSize(15, 15), bar->devicePixelRatioF()));
    layout->addWidget(icon);
    auto* title = new QLabel(dock->windowTitle(), bar);
    title->setObjectName(QStringLiteral("dockTitleText"));
    layout->addWidget(title);
    layout->addStretch();
    const auto addButton = [&](const char* iconText, const char* tip, auto onClick) {
        auto* button = new QToolButton(bar);
        button->setIcon(app::theme::icon(QString::fromLatin1(iconText)));
        button->setIconSize(QSize(12, 12));
        button->setToolTip(QCoreApplication::translate("", tip));
        QObject::connect(button, &QToolButton::clicked, window, onClick);
        layout->addWidget(button);
    };
    addButton("scene", "Move to the main area (a tab next to the scene)", std::move(toMainArea));
    addButton("open", "Float / dock", [dock] { dock->setFloating(!dock->isFloating()); });
    addButton("close", "Close panel", [dock] { dock->close(); });
    return bar;
}

// Opens a file in a panel that holds one document, first asking about the panel's
// unsaved changes. A failed save keeps the panel's document, so nothing is lost.
bool openInDocumentPanel(QWidget* window, DocumentPanel& panel, const QString& title, const QString& path)
{
    if (panel.isDirty()) {
        const auto answer = QMessageBox::question(
            window, title, EditorWindow::tr("Save the changes to %1?").arg(QFileInfo(panel.file()).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes && !panel.save()) {
            return false;
        }
    }
    return panel.open(path);
}

} // namespace

void EditorWindow::openTimeline(const QString& path)
{
    if (openInDocumentPanel(this, *timelinePanel_, tr("Timeline"), path)) {
        revealDock(dockOf(timelinePanel_));
    }
}

void EditorWindow::openGraph(const QString& path)
{
    if (openInDocumentPanel(this, *graphPanel_, tr("Visual Script"), path)) {
        revealDock(dockOf(graphPanel_));
    }
}

void EditorWindow::buildCentral()
{
    viewportFrame_ = new QFrame(this);
    viewportFrame_->setObjectName(QStringLiteral("viewportFrame"));
    auto* frameLayout = new QVBoxLayout(viewportFrame_);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    viewportStack_ = new QStackedWidget(viewportFrame_);
    frameLayout->addWidget(viewportStack_);

    viewport_ = new app::VulkanViewport(app_, *viewportClient_);
    viewportClient_->surface = viewport_;
    QWidget* container = QWidget::createWindowContainer(viewport_, viewportStack_);
    container->setFocusPolicy(Qt::StrongFocus);
    container->setMinimumSize(320, 200);
    app::registerViewportContainer(container, viewport_);
    viewport_->setInputContainer(container);
    // Flying with the right button held: no key of the window acts but the fly keys.
    viewport_->setFlyKeysOnlyWhileLooking(true);
    viewportStack_->addWidget(container);
    connect(viewport_, &app::VulkanViewport::pointerPressed, container,
            [container] { container->setFocus(Qt::MouseFocusReason); });

    renderErrorLabel_ = new QLabel(viewportStack_);
    renderErrorLabel_->setObjectName(QStringLiteral("renderErrorLabel"));
    renderErrorLabel_->setAlignment(Qt::AlignCenter);
    renderErrorLabel_->setWordWrap(true);
    renderErrorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    renderErrorLabel_->setProperty(app::theme::kError, true);
    viewportStack_->addWidget(renderErrorLabel_);

    mainTabs_ = new QTabWidget(this);
    mainTabs_->setObjectName(QStringLiteral("mainTabs"));
    mainTabs_->setDocumentMode(true);
    mainTabs_->addTab(viewportFrame_, app::theme::icon(QStringLiteral("scene")), tr("Scene"));
    setUpMainAreaTabs();
    setCentralWidget(mainTabs_);
    container->setFocus(Qt::OtherFocusReason);

    connect(viewport_, &app::VulkanViewport::renderFailed, this, &EditorWindow::onRenderFailed);
    connect(vsyncAction_, &QAction::toggled, viewport_, &app::VulkanViewport::setVsync);
    if (viewport_->hasFailed()) {
        QTimer::singleShot(0, this, [this] { onRenderFailed(app_.rendererError()); });
    }
}

void EditorWindow::onRenderFailed(const QString& message)
{
    renderErrorLabel_->setText(tr("Viewport unavailable\n\n%1").arg(message));
    viewportStack_->setCurrentWidget(renderErrorLabel_);
}

QDockWidget* EditorWindow::makeDock(const QString& title, const QString& objectName, const QString& iconName,
                                    QWidget* panel)
{
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setProperty("panelIcon", iconName);
    dock->setWidget(panel);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setTitleBarWidget(makeDockTitleBar(this, dock, iconName, [this, dock] { setDockInMainArea(dock, true); }));
    docks_.append(dock);
    return dock;
}

QDockWidget* EditorWindow::dockOf(const QWidget* panel) const
{
    for (QDockWidget* dock : docks_) {
        if (dock->widget() == panel || mainAreaWidgets_.value(dock) == panel) {
            return dock;
        }
    }
    return nullptr;
}

// One dock per row of the panel table, in its order; the panels are connected once
// they all exist, so that a row may connect to any of them.
void EditorWindow::buildDocks()
{
    const QString root = QString::fromStdString(project_.rootDir().string());
    content_ = new ContentWatch(*this, app_, assets_, project_);

    PanelSite site{
        .window = *this,
        .context = context_,
        .app = app_,
        .assets = assets_,
        .viewport = *viewport_,
        .showStatus = [this](const QString& text, int timeoutMs) { statusBar()->showMessage(text, timeoutMs); },
        .thumbnails = content_->thumbnails(),
        .projectRoot = root,
        .dropOnHierarchy = [this](Uuid parent,
                                  const QList<QString>& files) { sceneAssets_->dropOnHierarchy(parent, files); },
        .saveSelectionAsPrefab = [this](const QString& folder) { sceneAssets_->saveSelectionAsPrefab(folder); },
        .openTimeline = [this](const QString& path) { openTimeline(path); },
        .openGraph = [this](const QString& path) { openGraph(path); },
        .panels = {}};
    std::vector<std::pair<const PanelRow*, QWidget*>> made;
    QList<QDockWidget*> groupFronts;
    QList<QDockWidget*> beside, below;
    QList<int> widths, heights;
    for (const PanelRow& row : panelTable()) {
        QWidget* panel = row.make(site);
        QDockWidget* dock = makeDock(tr(row.title), QString::fromLatin1(row.id), QString::fromLatin1(row.icon), panel);
        addDockWidget(row.area, dock);
        if (row.tabbedWith != nullptr) {
            auto* front = findChild<QDockWidget*>(QString::fromLatin1(row.tabbedWith), Qt::FindDirectChildrenOnly);
            tabifyDockWidget(front, dock);
            if (!groupFronts.contains(front)) {
                groupFronts.append(front);
            }
        }
        if (row.startSize > 0) {
            const bool across = row.area == Qt::LeftDockWidgetArea || row.area == Qt::RightDockWidgetArea;
            (across ? beside : below).append(dock);
            (across ? widths : heights).append(row.startSize);
        }
        made.emplace_back(&row, panel);
    }
    for (QDockWidget* front : groupFronts) {
        front->raise();
    }
    resizeDocks(beside, widths, Qt::Horizontal);
    resizeDocks(below, heights, Qt::Vertical);
    for (const auto& [row, panel] : made) {
        if (row->connect != nullptr) {
            row->connect(*panel, site);
        }
    }

    inspector_ = site.panels.inspector;
    contentBrowser_ = site.panels.content;
    codeEditor_ = site.panels.code;
    timelinePanel_ = site.panels.timeline;
    graphPanel_ = site.panels.graph;
    collabPanel_ = site.panels.session;
}

} // namespace orvane::editor
