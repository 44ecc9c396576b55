#pragma once

// Pictures of what a windowed process shows, for diagnostics and end-to-end tests:
// ORVANE_UI_SNAPSHOT=<prefix> asks for them, ORVANE_UI_SNAPSHOT_DELAY_MS for when
// (below 1, unset or not a number: 3000 ms), ORVANE_UI_SNAPSHOT_QUIT for quitting
// afterwards. GUI thread only.

#include <optional>

#include <QString>

namespace orvane::app {

struct UiSnapshotRequest {
    QString prefix;
    int delayMs = 3000;
    bool quit = false;
};

// What the environment asks for; nothing when ORVANE_UI_SNAPSHOT is unset or empty.
std::optional<UiSnapshotRequest> uiSnapshotRequest();

// Writes "<prefix>_<n>.png" for each visible top-level main window, in Qt's order
// (dialogs, pop-ups and tool windows are skipped), then for each visible top-level
// Vulkan viewport window (a frame rendered at its pixel size), numbered on after the
// widgets. Each file is logged on "App" as "UI snapshot written -> <file>" or
// "UI snapshot FAILED -> <file>"; a failure does not stop the walk. Returns how many
// files were attempted.
int takeUiSnapshots(const QString& prefix);

} // namespace orvane::app
