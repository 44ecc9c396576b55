#pragma once

// The profiler: a graph of the last frame intervals, the frame rate averaged over
// each quarter second, and, from the renderer's statistics of the last frame, the
// CPU record and GPU frame times, the scene's draw counts and output size, the GPU
// time of every pass and the device-local memory against its budget; and, once the
// render context is there, one line about the device, last (showDevice).
//
// The owner calls onFrame once per rendered viewport frame; the panel refreshes its
// texts four times a second from its own timer, visible or not, reading the
// statistics through `stats` (empty, or returning null, when there are none: then
// only the frame rate and the graph move). Nothing fails. Main thread only.

#include <functional>

#include <QWidget>

#include <orvane/panels/Export.h>
#include <orvane/render/Fwd.h>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QTreeWidget;

namespace orvane::editor {

class FrameTimeGraph;

class ORVANE_PANELS_API ProfilerPanel : public QWidget {
    Q_OBJECT

public:
    using StatsSource = std::function<const render::FrameStats*()>;

    explicit ProfilerPanel(StatsSource stats, QWidget* parent = nullptr);
    ~ProfilerPanel() override;

    // One rendered frame's interval, in milliseconds.
    void onFrame(double ms);
    // Adds the line about the context's device, for a panel made without a context.
    void showDevice(const render::RenderContext& context);

private:
    void refresh();

    StatsSource stats_;
    QVBoxLayout* layout_ = nullptr;
    FrameTimeGraph* graph_ = nullptr;
    QLabel* fpsLabel_ = nullptr;
    QLabel* cpuLabel_ = nullptr;
    QLabel* gpuLabel_ = nullptr;
    QLabel* sceneLabel_ = nullptr;
    QTreeWidget* passList_ = nullptr;
    QProgressBar* memoryBar_ = nullptr;
    QLabel* memoryLabel_ = nullptr;
    double accumulatedMs_ = 0.0; // of the frames since the last refresh
    int frameCount_ = 0;
    double averageMs_ = 0.0; // of the last refresh that had frames
};

} // namespace orvane::editor
