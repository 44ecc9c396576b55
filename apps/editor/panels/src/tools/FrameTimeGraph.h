#pragma once

// The profiler's strip of frame intervals: the last 240, newest at the right edge,
// over dashed guides at 60 and 30 frames per second. The vertical scale is the
// largest interval held plus a tenth, never below 33.4 ms, so both guides always
// show. Main thread only.

#include <deque>

#include <QWidget>

#include <orvane/panels/Export.h>

namespace orvane::editor {

class ORVANE_PANELS_API FrameTimeGraph : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxSamples = 240;
    static constexpr double kMinScaleMs = 33.4;

    explicit FrameTimeGraph(QWidget* parent = nullptr);
    ~FrameTimeGraph() override;

    // Adds one interval in milliseconds, dropping the oldest beyond kMaxSamples.
    void push(double ms);
    const std::deque<double>& samples() const { return samples_; }
    // The interval drawn at the top edge.
    double scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::deque<double> samples_; // oldest first
};

} // namespace orvane::editor
