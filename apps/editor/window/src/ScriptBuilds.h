#pragma once

// Native scripts of one editor window: the project's C++ behaviours are built into its
// game library in the background (on Build Scripts, the code editor's request, a new
// behaviour or a change to the sources) and the library of each successful build is
// loaded; a running game swaps to it at once. The last library that loaded stays until
// another loads (a library of an earlier session loads at start, before the first
// build replaces it); a failed build or load keeps it, and says so in the status bar
// and the Console. Registers New Behaviour, Build Scripts and Open Scripts Folder
// (menus "scripts.make" and "scripts.folder"). Main thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <orvane/editor/Export.h>

class QMainWindow;

namespace orvane {
class ScriptModule;
}

namespace orvane::app {
class ScriptBuilder;
}

namespace orvane::editor {

class CodeEditorPanel;
class ContentBrowserPanel;
class WindowActions;

class ORVANE_EDITOR_API ScriptBuilds : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Hands a new library to the running game: the number of behaviours running
        // with it, or nothing while editing.
        std::function<std::optional<std::size_t>(std::shared_ptr<ScriptModule>)> swapRunning;
        // Shows the code panel where it is.
        std::function<void()> revealCode;
    };

    // Nothing is built or watched until start().
    ScriptBuilds(QMainWindow& window, const std::filesystem::path& projectRoot, CodeEditorPanel& code,
                 ContentBrowserPanel& content, Hooks hooks);

    void registerActions(WindowActions& actions);
    // Watches the sources, loads an earlier session's library and builds, when the
    // project has sources.
    void start();

    // The last game library that loaded, or null.
    const std::shared_ptr<ScriptModule>& library() const { return library_; }
    // Shows a code file in the code editor at `line` (1-based; 0 for its start).
    void openCode(const QString& path, int line);
    // False, after a box at the window saying why, when a build runs or the project has
    // sources but no built library: an export would copy a missing or half-written one.
    bool readyForExport();

private:
    void built(bool ok, const QString& log);
    void newBehaviour();
    void openScriptsFolder();

    QMainWindow& window_;
    CodeEditorPanel& code_;
    Hooks hooks_;
    app::ScriptBuilder* builder_ = nullptr;
    std::shared_ptr<ScriptModule> library_;
};

} // namespace orvane::editor
