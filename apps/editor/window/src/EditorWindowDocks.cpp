#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorWindow.h>

#include <functional>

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
#include <orvane/collab/CollabPanel.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ConsolePanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/panels/ProfilerPanel.h>
#include <orvane/panels/SceneHierarchyPanel.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

namespace {

constexpr int kGraphStatusMs = 4000;

QWidget* makeDockTitleBar(QMainWindow* window, QDockWidget* dock, const QString& iconName,
                          std::function<void()> toMainArea) {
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
template <typename Panel>
bool openInDocumentPanel(QWidget* window, Panel& panel, const QString& title, const QString& path) {
    if (panel.isDirty()) {
        const auto answer = QMessageBox::question(
            window, title, EditorWindow::tr("Save the changes to %1?").arg(QFileInfo(panel.file()).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes && !panel.save())
            return false;
    }
    return panel.open(path);
}

} // namespace

void EditorWindow::openTimeline(const QString& path) {
    if (openInDocumentPanel(this, *timelinePanel_, tr("Timeline"), path))
        revealDock(timelineDock_);
}

void EditorWindow::openGraph(const QString& path) {
    if (openInDocumentPanel(this, *graphPanel_, tr("Visual Script"), path))
        revealDock(graphDock_);
}

void EditorWindow::buildCentral() {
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
    if (viewport_->hasFailed())
        QTimer::singleShot(0, this, [this] { onRenderFailed(app_.rendererError()); });
}

void EditorWindow::onRenderFailed(const QString& message) {
    renderErrorLabel_->setText(tr("Viewport unavailable\n\n%1").arg(message));
    viewportStack_->setCurrentWidget(renderErrorLabel_);
}

QDockWidget* EditorWindow::makeDock(const QString& title, const QString& objectName, const QString& iconName,
                                    QWidget* panel) {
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

void EditorWindow::buildDocks() {
    const QString root = QString::fromStdString(project_.rootDir().string());

    auto* hierarchy = new SceneHierarchyPanel(context_, nullptr);
    QDockWidget* hierarchyDock = makeDock(tr("Hierarchy"), QStringLiteral("dock.hierarchy"),
                                          QStringLiteral("hierarchy"), hierarchy);

    inspector_ = new InspectorPanel(
        context_, [this](QWidget* parent, const FieldDesc& field) { return pickAsset(parent, field); });
    inspector_->setProject(&assets_, root);
    QDockWidget* inspectorDock = makeDock(tr("Inspector"), QStringLiteral("dock.inspector"),
                                          QStringLiteral("settings"), inspector_);

    contentBrowser_ = new ContentBrowserPanel(root, nullptr);
    thumbnails_ = new ThumbnailCache(root, this);
    thumbnails_->setRenderer([this](const QString& path) { return renderPreview(path); });
    contentBrowser_->setThumbnails(thumbnails_);
    watchContent();
    QDockWidget* contentDock = makeDock(tr("Content Browser"), QStringLiteral("dock.content"),
                                        QStringLiteral("folder"), contentBrowser_);

    QDockWidget* consoleDock = makeDock(tr("Console"), QStringLiteral("dock.console"), QStringLiteral("console"),
                                        new ConsolePanel(app_.logBridge()));

    codeEditor_ = new CodeEditorPanel(root);
    codeDock_ = makeDock(tr("Code"), QStringLiteral("dock.code"), QStringLiteral("console"), codeEditor_);

    profilerPanel_ = new ProfilerPanel(app_.renderContext(), [this]() -> const render::FrameStats* {
        render::Renderer* renderer = app_.renderer();
        return renderer != nullptr ? &renderer->stats() : nullptr;
    });
    QDockWidget* profilerDock = makeDock(tr("Profiler"), QStringLiteral("dock.profiler"), QStringLiteral("chart"),
                                         profilerPanel_);

    addDockWidget(Qt::LeftDockWidgetArea, hierarchyDock);
    addDockWidget(Qt::RightDockWidgetArea, inspectorDock);
    addDockWidget(Qt::RightDockWidgetArea, profilerDock);
    tabifyDockWidget(inspectorDock, profilerDock);
    inspectorDock->raise();
    addDockWidget(Qt::BottomDockWidgetArea, contentDock);
    addDockWidget(Qt::BottomDockWidgetArea, consoleDock);
    tabifyDockWidget(contentDock, consoleDock);
    addDockWidget(Qt::BottomDockWidgetArea, codeDock_);
    tabifyDockWidget(contentDock, codeDock_);

    timelinePanel_ = new TimelinePanel(context_, root);
    timelineDock_ = makeDock(tr("Timeline"), QStringLiteral("dock.timeline"), QStringLiteral("animation"),
                             timelinePanel_);
    graphPanel_ = new GraphEditorPanel(root, nullptr);
    connect(graphPanel_, &GraphEditorPanel::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, kGraphStatusMs); });
    graphDock_ = makeDock(tr("Visual Script"), QStringLiteral("dock.graph"), QStringLiteral("hierarchy"), graphPanel_);
    for (QDockWidget* dock : {timelineDock_, graphDock_}) {
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        tabifyDockWidget(contentDock, dock);
    }
    contentDock->raise();
    resizeDocks({hierarchyDock, inspectorDock}, {280, 360}, Qt::Horizontal);
    resizeDocks({contentDock}, {230}, Qt::Vertical);

    collabPanel_ = new collab::CollabPanel();
    // Always the edit scene: a guest's selection names what they edit, never a play copy.
    collabPanel_->selectionName = [this](const QString& text) {
        const auto id = Uuid::parse(text.toStdString());
        if (!id || !id->isValid() || !editScene_)
            return QString();
        const Entity entity = editScene_->findByUuid(*id);
        return isNull(entity) ? QString() : QString::fromStdString(displayText(editScene_->nameOf(entity)));
    };
    sessionDock_ = makeDock(tr("Session"), QStringLiteral("dock.session"), QStringLiteral("users"), collabPanel_);
    addDockWidget(Qt::RightDockWidgetArea, sessionDock_);
    tabifyDockWidget(inspectorDock, sessionDock_);
    inspectorDock->raise();

    connect(contentBrowser_, &ContentBrowserPanel::openCodeRequested, this,
            [this](const QString& path) { openCode(path, 0); });
    connect(codeEditor_, &CodeEditorPanel::placementToggled, this,
            [this] { setDockInMainArea(codeDock_, !codeInMainArea()); });
    connect(contentBrowser_, &ContentBrowserPanel::openSceneRequested, this,
            [this](const QString& path) { openScene(path, true); });
    connect(contentBrowser_, &ContentBrowserPanel::newSceneRequested, this, &EditorWindow::createSceneFile);
    connect(viewport_, &app::VulkanViewport::frameRendered, profilerPanel_,
            [this] { profilerPanel_->onFrame(viewport_->frameIntervalMs()); });
    connect(contentBrowser_, &ContentBrowserPanel::openTimelineRequested, this, &EditorWindow::openTimeline);
    connect(contentBrowser_, &ContentBrowserPanel::openGraphRequested, this, &EditorWindow::openGraph);
    connect(contentBrowser_, &ContentBrowserPanel::assetSelected, inspector_, &InspectorPanel::showAsset);
    connectAssetRequests(*hierarchy);
}

} // namespace orvane::editor
