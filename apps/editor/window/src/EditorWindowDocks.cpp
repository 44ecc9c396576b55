/*
 * Builds the window's viewport area and its docks, and opens files in the document panels.
 * buildCentral() has to run before buildDocks(), which hands the viewport to the panels by
 * reference. buildDocks() makes a panel and a dock for each table row, then connects them in a
 * second pass, and fills panels_->documents. openDocument() later searches that list, so it finds
 * nothing until the docks are built.
 */
#include <orvane/editor/EditorWindow.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <QDockWidget>
#include <QFrame>
#include <QStackedWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/appcommon/WidgetSnapshot.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/EditorViewportClient.h>

#include "ContentWatch.h"
#include "FieldKeys.h"
#include "PanelTable.h"
#include "SceneAssets.h"
#include "SceneDocument.h"
#include "WindowActions.h"
#include "WindowContext.h"
#include "WindowLayout.h"

namespace orvane::editor {

// The first document panel whose row takes the file's suffix; a file of another kind
// is refused at the window.
bool EditorWindow::openDocument(const QString& path)
{
    // The suffix is the part after the last dot, so "a.b.txt" gives "txt", and it must equal one
    // of a row's suffixes exactly, letter case included.
    const QString suffix = QFileInfo(path).suffix();
    for (const auto& [row, panel] : panels_->documents) {
        if (std::ranges::none_of(row->document->suffixes,
                                 [&suffix](const char* taken) { return suffix == QLatin1String(taken); })) {
            continue;
        }
        // The question comes before open(), so a refusal returns while the panel still has its
        // unsaved document. A panel without changes is not asked about.
        if (panel->isDirty() && !sceneDocument_->askToSave(*panel, tr(row->title))) {
            return false;
        }
        if (!panel->open(path)) {
            return false;
        }
        // The dock comes forward only once the file is open; a failed open leaves the docks as
        // they were.
        revealDock(layout_->dockOf(panel));
        return true;
    }
    app::showPlainMessage(this, QMessageBox::Warning, tr("Open"),
                          tr("%1 is not a document the editor opens.").arg(QFileInfo(path).fileName()));
    return false;
}

void EditorWindow::buildCentral()
{
    viewportFrame_ = new QFrame(this);
    viewportFrame_->setObjectName(QStringLiteral("viewportFrame"));
    auto* frameLayout = new QVBoxLayout(viewportFrame_);
    // The margin keeps the stack two pixels inside the frame, so the frame's own colour stays
    // visible around whichever page is shown.
    frameLayout->setContentsMargins(2, 2, 2, 2);
    viewportStack_ = new QStackedWidget(viewportFrame_);
    frameLayout->addWidget(viewportStack_);

    // The viewport takes the client in its constructor and the client gets the viewport back as
    // its surface, so the two refer to each other from here on.
    viewport_ = new app::VulkanViewport(app_, *viewportClient_);
    viewportClient_->surface = viewport_;
    // The viewport is a native window, which a layout can't hold directly. The container widget
    // embeds it, takes ownership of it and stands in for it in the stack, for focus and for the
    // minimum size.
    QWidget* container = QWidget::createWindowContainer(viewport_, viewportStack_);
    container->setFocusPolicy(Qt::StrongFocus);
    container->setMinimumSize(320, 200);
    app::registerViewportContainer(container, viewport_);
    viewport_->setInputContainer(container);
    // Flying with the right button held: no key of the window acts but the fly keys.
    viewport_->setFlyKeysOnlyWhileLooking(true);
    // A stacked widget shows the first page added to it, so the container has to go in before the
    // error label.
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
}

void EditorWindow::onRenderFailed(const QString& message)
{
    // The message replaces the viewport page; the container stays in the stack behind it, so
    // pointers to the viewport remain valid.
    renderErrorLabel_->setText(tr("Viewport unavailable\n\n%1").arg(message));
    viewportStack_->setCurrentWidget(renderErrorLabel_);
}

// One dock per row of the panel table, in its order; the panels are connected once
// they all exist, so that a row may connect to any of them.
void EditorWindow::buildDocks()
{
    const QString root = QString::fromStdString(project_.rootDir().string());
    content_ = new ContentWatch(topicContext());

    // The site lives only as long as this call. A panel may use it while it is made or connected,
    // but must copy what it wants to keep. The thumbnails come from content_, which is why that is
    // created first.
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
            // tabbedWith is looked up by object name among the docks already added to the window,
            // and the result is used unchecked. The row it names must therefore come earlier in
            // the table.
            auto* front = findChild<QDockWidget*>(QString::fromLatin1(row.tabbedWith), Qt::FindDirectChildrenOnly);
            tabifyDockWidget(front, dock);
            if (!groupFronts.contains(front)) {
                groupFronts.append(front);
            }
        }
        if (row.startSize > 0) {
            // Docks at the left or right get a starting width, the others a starting height: 300
            // on a left row goes to widths, on a bottom row to heights. Each dock is appended
            // together with its size because resizeDocks() pairs the two lists by index. A
            // startSize of 0 leaves the size to Qt.
            const bool across = row.area == Qt::LeftDockWidgetArea || row.area == Qt::RightDockWidgetArea;
            (across ? beside : below).append(dock);
            (across ? widths : heights).append(row.startSize);
        }
        made.emplace_back(&row, panel);
        if (row.document != nullptr) {
            auto* document = qobject_cast<DocumentPanel*>(panel);
            Q_ASSERT(document != nullptr);
            // The row's address is kept beyond this loop, so the panel table must outlive the
            // window. Table order also decides which panel openDocument() tries first.
            panels_->documents.emplace_back(&row, document);
        }
    }
    // Each group's front dock is raised after the last tab has been added, as a dock added later
    // could otherwise end up as the visible tab.
    for (QDockWidget* front : groupFronts) {
        front->raise();
    }
    // Sizes are shared out among the docks in place, so this waits until all of them have been
    // added.
    resizeDocks(beside, widths, Qt::Horizontal);
    resizeDocks(below, heights, Qt::Vertical);
    auto* fieldKeys = new FieldKeys(actions_->inMenu("edit.entities"), this);
    for (const auto& [row, panel] : made) {
        if (row->connect != nullptr) {
            row->connect(*panel, site);
        }
        fieldKeys->watch(*panel);
    }

    std::vector<SceneDocument::OpenDocument> documents;
    for (const auto& [row, panel] : panels_->documents) {
        documents.push_back({panel, tr(row->document->unsavedTitle), row->document->withScene});
    }
    sceneDocument_->setDocuments(std::move(documents));
    layout_->setCodeDock(layout_->dockOf(panels_->code), [this](bool on) { panels_->code->setInMainArea(on); });
}

} // namespace orvane::editor
