/*
 * Holds the constant table of the editor window's docked panels, with the functions that make and
 * connect them. A make function builds its panel from the site and, for a panel the window calls
 * by name, leaves the pointer in site.panels. A connect function runs later, casts the widget back
 * to the type its row's make function built and ties its signals to the window. All panels must
 * exist before that, as one panel's connections can read another's pointer. Callbacks that outlive
 * these calls hold the window, the context or copied functions, not the site.
 */
#include "PanelTable.h"

#include <optional>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/panels/ScenePanels.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/panels/ToolPanels.h>
#include <orvane/render/Renderer.h>
#include <orvane/scene/FieldDesc.h>
#include <orvane/scene/Scene.h>

namespace orvane::editor {

namespace {

constexpr int kPanelStatusMs = 4000;

// The panel reports only a text, so the lambda adds the timeout. It holds its own copy of
// showStatus and does not depend on the site after this call.
QWidget* makeHierarchy(PanelSite& site)
{
    return makeSceneHierarchyPanel(site.context, site.dropOnHierarchy,
                                   [status = site.showStatus](const QString& text) { status(text, kPanelStatusMs); });
}

QWidget* makeInspector(PanelSite& site)
{
    EditorWindow& window = site.window;
    // Capturing the local reference binds to the window itself, so the callback stays good after
    // this function returns, for as long as the window lives.
    auto* inspector = new InspectorPanel(
        site.context, [&window](QWidget* parent, const FieldDesc& field) { return window.pickAsset(parent, field); });
    inspector->setProject(&site.assets, site.projectRoot);
    // connectContentBrowser takes this pointer as the receiver of assetSelected; left null, that
    // connection would not be made.
    site.panels.inspector = inspector;
    return inspector;
}

QWidget* makeContentBrowser(PanelSite& site)
{
    auto* browser = new ContentBrowserPanel(site.projectRoot, nullptr);
    browser->setThumbnails(&site.thumbnails);
    site.panels.content = browser;
    return browser;
}

void connectContentBrowser(QWidget& panel, PanelSite& site)
{
    // The cast is unchecked: it holds because the same row names makeContentBrowser as its make
    // function.
    auto* browser = static_cast<ContentBrowserPanel*>(&panel);
    EditorWindow* window = &site.window;
    QObject::connect(browser, &ContentBrowserPanel::openCodeRequested, window,
                     [window](const QString& path) { window->openCode(path, 0); });
    QObject::connect(browser, &ContentBrowserPanel::openSceneRequested, window,
                     [window](const QString& path) { window->openScene(path, true); });
    QObject::connect(browser, &ContentBrowserPanel::newSceneRequested, window, &EditorWindow::createSceneFile);
    // Both signals must keep the same signature, or the braced list no longer has one type to loop
    // over. Only the path is passed on, so openDocument has to tell a timeline from a graph by it.
    for (auto request : {&ContentBrowserPanel::openTimelineRequested, &ContentBrowserPanel::openGraphRequested}) {
        QObject::connect(browser, request, window, [window](const QString& path) { window->openDocument(path); });
    }
    QObject::connect(browser, &ContentBrowserPanel::assetSelected, site.panels.inspector, &InspectorPanel::showAsset);
    QObject::connect(browser, &ContentBrowserPanel::addModelRequested, window,
                     [window](const QString& path) { window->addModelToScene(path, std::nullopt); });
    EditorContext* context = &site.context;
    // The selection is read when the request arrives, not when it is connected. assignMaterial is
    // called even with nothing selected, and its result decides whether the selection is looked at
    // again.
    QObject::connect(browser, &ContentBrowserPanel::applyMaterialRequested, window,
                     [window, context, status = site.showStatus](const QString& path) {
                         // A selected entity without renderers has already said so; only a
                         // missing target asks for one.
                         if (!window->assignMaterial(context->selectedUuid(), path) &&
                             isNull(context->selectedEntity())) {
                             status(EditorWindow::tr("Select an object first"), kPanelStatusMs);
                         }
                     });
    QObject::connect(browser, &ContentBrowserPanel::prefabFromSelectionRequested, window, site.saveSelectionAsPrefab);
    QObject::connect(browser, &ContentBrowserPanel::importRequested, window, &EditorWindow::importModels);
}

QWidget* makeConsole(PanelSite& site)
{
    return makeConsolePanel(site.app.logBridge());
}

QWidget* makeCodeEditor(PanelSite& site)
{
    site.panels.code = new CodeEditorPanel(site.projectRoot);
    return site.panels.code;
}

void connectCodeEditor(QWidget& panel, PanelSite& site)
{
    EditorWindow* window = &site.window;
    // The new placement is worked out from the window's state at the moment of the signal, so the
    // panel's signal need not carry one.
    QObject::connect(static_cast<CodeEditorPanel*>(&panel), &CodeEditorPanel::placementToggled, window,
                     [window] { window->setCodeInMainArea(!window->codeInMainArea()); });
}

// Its device line is added once the renderer, made while the window is built, is there.
QWidget* makeProfiler(PanelSite& site)
{
    // The context is captured rather than the renderer, which is asked for on each call: until
    // there is one, the panel gets null instead of statistics.
    app::AppContext* app = &site.app;
    site.panels.profiler = makeProfilerPanel(site.viewport, [app]() -> const render::FrameStats* {
        render::Renderer* renderer = app->renderer();
        return renderer != nullptr ? &renderer->stats() : nullptr;
    });
    return site.panels.profiler;
}

QWidget* makeTimeline(PanelSite& site)
{
    site.panels.timeline = new TimelinePanel(site.context, site.projectRoot);
    return site.panels.timeline;
}

QWidget* makeGraphEditor(PanelSite& site)
{
    return new GraphEditorPanel(site.projectRoot, nullptr);
}

void connectGraphEditor(QWidget& panel, PanelSite& site)
{
    QObject::connect(static_cast<GraphEditorPanel*>(&panel), &GraphEditorPanel::statusMessage, &site.window,
                     [status = site.showStatus](const QString& text) { status(text, kPanelStatusMs); });
}

QWidget* makeSession(PanelSite& site)
{
    auto* panel = new collab::CollabPanel();
    panel->setLockIcon(app::theme::icon(QStringLiteral("lock")));
    // Always the edit scene: a guest's selection names what they edit, never a play copy.
    const EditorWindow* window = &site.window;
    // Looked up afresh on each call, so a renamed entity gives its new name. Text that is no valid
    // id, a missing scene and an entity no longer in the scene all give an empty string.
    panel->selectionName = [window](const QString& text) {
        const auto id = Uuid::parse(text.toStdString());
        const Scene* scene = window->editScene();
        if (!id || !id->isValid() || scene == nullptr) {
            return QString();
        }
        const Entity entity = scene->findByUuid(*id);
        return isNull(entity) ? QString() : QString::fromStdString(displayText(scene->nameOf(entity)));
    };
    site.panels.session = panel;
    return panel;
}

// Only marks the literal for translation and leaves it as it is, which lets the table be
// constexpr. The text is translated where it is shown, and must be looked up in this same context.
#define PANEL_TITLE(text) QT_TRANSLATE_NOOP("orvane::editor::EditorWindow", text)

// The suffix lists are named arrays because DocumentKind keeps only a span, which needs storage
// that lasts.
constexpr const char* kTimelineSuffixes[] = {"otimeline"};
constexpr const char* kGraphSuffixes[] = {"ograph"};
// No suffixes, as the code editor opens files its own way; false keeps its question about unsaved
// changes apart from the scene's.
constexpr DocumentKind kCode{{}, PANEL_TITLE("Unsaved Code"), false};
constexpr DocumentKind kTimeline{kTimelineSuffixes, PANEL_TITLE("Unsaved timeline"), true};
constexpr DocumentKind kGraph{kGraphSuffixes, PANEL_TITLE("Unsaved visual script"), true};

// A row that names a dock to join must come after that dock's row: "dock.console" joins
// "dock.content", so it stands below it. Rows that join a tab group give 0 as their size; of the
// others, the inspector starts 360 wide and the content browser 280 high.
constexpr PanelRow kPanels[] = {
    {"dock.hierarchy", PANEL_TITLE("Hierarchy"), "hierarchy", Qt::LeftDockWidgetArea, nullptr, 280, makeHierarchy,
     nullptr, nullptr},
    {"dock.inspector", PANEL_TITLE("Inspector"), "settings", Qt::RightDockWidgetArea, nullptr, 360, makeInspector,
     nullptr, nullptr},
    {"dock.content", PANEL_TITLE("Content Browser"), "folder", Qt::BottomDockWidgetArea, nullptr, 280,
     makeContentBrowser, connectContentBrowser, nullptr},
    {"dock.console", PANEL_TITLE("Console"), "console", Qt::BottomDockWidgetArea, "dock.content", 0, makeConsole,
     nullptr, nullptr},
    {"dock.code", PANEL_TITLE("Code"), "console", Qt::BottomDockWidgetArea, "dock.content", 0, makeCodeEditor,
     connectCodeEditor, &kCode},
    {"dock.profiler", PANEL_TITLE("Profiler"), "chart", Qt::RightDockWidgetArea, "dock.inspector", 0, makeProfiler,
     nullptr, nullptr},
    {"dock.timeline", PANEL_TITLE("Timeline"), "animation", Qt::BottomDockWidgetArea, "dock.content", 0, makeTimeline,
     nullptr, &kTimeline},
    {"dock.graph", PANEL_TITLE("Visual Script"), "hierarchy", Qt::BottomDockWidgetArea, "dock.content", 0,
     makeGraphEditor, connectGraphEditor, &kGraph},
    {"dock.session", PANEL_TITLE("Session"), "users", Qt::RightDockWidgetArea, "dock.inspector", 0, makeSession,
     nullptr, nullptr},
};

#undef PANEL_TITLE

} // namespace

// The span views a static array, so pointers to its rows, such as those in
// WindowPanels::documents, stay valid while the program runs.
std::span<const PanelRow> panelTable()
{
    return kPanels;
}

} // namespace orvane::editor
