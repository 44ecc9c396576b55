/*
 * Turns environment variables into an optional request and, when told to, walks the process's
 * top-level windows twice, widgets first and Vulkan viewports second, saving a PNG for each
 * visible match. One counter runs through both walks, so the numbers have no gaps and the returned
 * count is also the next free number. Waiting out the delay and quitting are left to the caller,
 * which finds both in the request.
 */
#include "UiSnapshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PictureFiles.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/appcommon/WidgetSnapshot.h>
#include <orvane/core/Log.h>

namespace orvane::app {
namespace {

constexpr int kDefaultSnapshotDelayMs = 3000;

void saveSnapshot(const QImage& image, const QString& file)
{
    const bool written = writePicture(toPath(file), image, "PNG").has_value();
    log::info("App", "UI snapshot {} -> {}", written ? "written" : "FAILED", file.toStdString());
}

} // namespace

std::optional<UiSnapshotRequest> uiSnapshotRequest()
{
    const QString prefix = qEnvironmentVariable("ORVANE_UI_SNAPSHOT");
    if (prefix.isEmpty()) {
        return std::nullopt;
    }
    UiSnapshotRequest request;
    request.prefix = prefix;
    // toInt gives 0 for unset or non-numeric text, so the one test below catches those along with
    // 0 and negatives.
    const int delay = qEnvironmentVariable("ORVANE_UI_SNAPSHOT_DELAY_MS").toInt();
    request.delayMs = delay < 1 ? kDefaultSnapshotDelayMs : delay;
    // Only presence counts: an empty value or "0" asks for quitting too.
    request.quit = qEnvironmentVariableIsSet("ORVANE_UI_SNAPSHOT_QUIT");
    return request;
}

int takeUiSnapshots(const QString& prefix)
{
    int taken = 0;
    // The number is used up before the save's outcome is known, so a failed file leaves its number
    // out of the files on disk.
    const auto nextFile = [&] { return QStringLiteral("%1_%2.png").arg(prefix).arg(taken++); };
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) {
            saveSnapshot(snapshotWidget(widget), nextFile());
        }
    }
    // A viewport shown as a window of its own (the player) is no widget: it draws a
    // frame off-screen at the size it shows.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* viewport = qobject_cast<VulkanViewport*>(window);
        if (viewport != nullptr && viewport->isVisible()) {
            // size() is in device-independent units: a 640x360 window at a ratio of 2 is captured
            // at 1280x720.
            const QSize pixels = viewport->size() * viewport->devicePixelRatio();
            saveSnapshot(viewport->captureFrame(pixels), nextFile());
        }
    }
    return taken;
}

} // namespace orvane::app
