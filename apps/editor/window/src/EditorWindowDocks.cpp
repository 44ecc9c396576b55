#include <orvane/editor/EditorWindow.h>

#include <utility>
#include <vector>

#include <QDockWidget>
#include <QFrame>
#include <QStackedWidget>
#include <QTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/appcommon/WidgetSnapshot.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>

#include "ContentWatch.h"
#include "PanelTable.h"
#include "SceneAssets.h"
#include "SceneDocument.h"
#include "WindowContext.h"
#include "WindowLayout.h"

namespace orvane::editor {

namespace {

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
    if (openInDocumentPanel(this, *panels_->timeline, tr("Timeline"), path)) {
        revealDock(layout_->dockOf(panels_->timeline));
    }
}

void EditorWindow::openGraph(const QString& path)
{
    if (openInDocumentPanel(this, *panels_->graph, tr("Visual Script"), path)) {
        revealDock(layout_->dockOf(panels_->graph));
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

    renderErrorLabel_ = new QLabel(viewportStack_);
    renderErrorLabel_->setObjectName(QStringLiteral("renderErrorLabel"));
    renderErrorLabel_->setAlignment(Qt::AlignCenter);
    renderErrorLabel_->setWordWrap(true);
    renderErrorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    renderErrorLabel_->setProperty(app::theme::kError, true);
    viewportStack_->addWidget(renderErrorLabel_);

    layout_->setScene(viewportFrame_);
    container->setFocus(Qt::OtherFocusReason);

    connect(viewport_, &app::VulkanViewport::renderFailed, this, &EditorWindow::onRenderFailed);
    if (viewport_->hasFailed()) {
        QTimer::singleShot(0, this, [this] { onRenderFailed(app_.rendererError()); });
    }
}

void EditorWindow::onRenderFailed(const QString& message)
{
    renderErrorLabel_->setText(tr("Viewport unavailable\n\n%1").arg(message));
    viewportStack_->setCurrentWidget(renderErrorLabel_);
}

// One dock per row of the panel table, in its order; the panels are connected once
// they all exist, so that a row may connect to any of them.
void EditorWindow::buildDocks()
{
    const QString root = QString::fromStdString(project_.rootDir().string());
    content_ = new ContentWatch(topicContext());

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
        .panels = *panels_};
    std::vector<std::pair<const PanelRow*, QWidget*>> made;
    QList<QDockWidget*> groupFronts;
    QList<QDockWidget*> beside, below;
    QList<int> widths, heights;
    for (const PanelRow& row : panelTable()) {
        QWidget* panel = row.make(site);
        QDockWidget* dock =
            layout_->makeDock(tr(row.title), QString::fromLatin1(row.id), QString::fromLatin1(row.icon), panel);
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

    sceneDocument_->setDocuments({{panels_->timeline, tr("Unsaved timeline"), true},
                                  {panels_->graph, tr("Unsaved visual script"), true},
                                  {panels_->code, tr("Unsaved Code"), false}});
    layout_->setCodeDock(layout_->dockOf(panels_->code), [this](bool on) { panels_->code->setInMainArea(on); });
}

} // namespace orvane::editor
