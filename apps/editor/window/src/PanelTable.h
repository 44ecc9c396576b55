#pragma once

// The editor window's panels, one row each, in the order the window makes their docks
// (which is also the order of the View menu): the dock's id (its object name, by which
// the stored layout finds it), title, icon and start area, the earlier dock whose tabs
// it joins, its start width or height, the function that makes the panel, the one
// that connects it once every panel exists and, for a panel that holds documents, their
// kind. The first dock of a tab group is its current tab at start. Adding a panel, or
// a kind of document, is its family's files, its line in the family's CMake call and
// one row here. Main thread only.

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <Qt>

#include <orvane/assets/Fwd.h>
#include <orvane/core/Uuid.h>

class QWidget;

namespace orvane::app {
class AppContext;
class VulkanViewport;
}// namespace orvane::app

namespace orvane::collab {
class CollabPanel;
}

namespace orvane::editor {

class CodeEditorPanel;
class ContentBrowserPanel;
class DocumentPanel;
class EditorContext;
class EditorWindow;
class InspectorPanel;
class ThumbnailCache;
class TimelinePanel;
struct PanelRow;

// The panels the window calls by name, kept by their rows as they are made, and the
// panels that hold documents with their rows; the window holds the one set.
struct WindowPanels {
    InspectorPanel* inspector = nullptr;
    ContentBrowserPanel* content = nullptr;
    CodeEditorPanel* code = nullptr;
    TimelinePanel* timeline = nullptr;
    QWidget* profiler = nullptr;
    collab::CollabPanel* session = nullptr;
    std::vector<std::pair<const PanelRow*, DocumentPanel*>> documents; // in row order
};

// What the rows make their panels from and connect them to: the window's public
// operations and what it owns, and its requests that are not public.
struct PanelSite {
    EditorWindow& window;
    EditorContext& context;
    app::AppContext& app;
    AssetLibrary& assets;
    app::VulkanViewport& viewport;
    std::function<void(const QString& text, int timeoutMs)> showStatus;
    ThumbnailCache& thumbnails;
    QString projectRoot;
    std::function<void(Uuid parent, const QList<QString>& files)> dropOnHierarchy;
    std::function<void(const QString& folder)> saveSelectionAsPrefab;
    WindowPanels& panels;
};

// What a panel that holds documents (a DocumentPanel) edits: the suffixes of the files
// it opens in place of the document it shows (none: it opens files its own way, as the
// code editor's tabs do), the title of the question about its unsaved changes when the
// scene or the window is left, and whether that question comes with the scene's.
struct DocumentKind {
    std::span<const char* const> suffixes; // without the dot, as the content browser sorts files
    const char* unsavedTitle;              // translated in the window's context
    bool withScene;
};

struct PanelRow {
    const char* id;
    const char* title; // translated in the window's context
    const char* icon;  // theme icon of the dock's title and of its main-area tab
    Qt::DockWidgetArea area;
    const char* tabbedWith; // id of an earlier row; null: a place of its own
    int startSize;          // width beside the scene, height below it; 0: as the layout gives
    QWidget* (*make)(PanelSite& site);
    void (*connect)(QWidget& panel, PanelSite& site); // null: nothing to connect
    const DocumentKind* document;                     // null: the panel holds no document
};

std::span<const PanelRow> panelTable();

} // namespace orvane::editor
