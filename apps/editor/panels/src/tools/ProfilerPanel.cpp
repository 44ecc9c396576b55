#include "tools/ProfilerPanel.h"

#include <algorithm>
#include <utility>

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/ByteUnits.h>
#include <orvane/panels/ToolPanels.h>
#include <orvane/render/FrameStats.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>

#include "FrameTimeGraph.h"

namespace orvane::editor {

namespace {

constexpr int kProfilerRefreshMs = 250;
constexpr int kMemoryBarSteps = 1000;

QLabel* makeProfilerSection(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setProperty(app::theme::kSection, true);
    return label;
}

} // namespace

ProfilerPanel::ProfilerPanel(StatsSource stats, QWidget* parent) : QWidget(parent), stats_(std::move(stats))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    graph_ = new FrameTimeGraph(this);
    graph_->setObjectName(QStringLiteral("graph"));
    layout->addWidget(graph_, 0);

    auto* form = new QFormLayout;
    form->setVerticalSpacing(4);
    const auto addRow = [&](const QString& title, const char* name) {
        auto* value = new QLabel(QStringLiteral("-"), this);
        value->setObjectName(QLatin1String(name));
        value->setWordWrap(true); // a long reading wraps rather than widening the dock
        form->addRow(title, value);
        return value;
    };
    fpsLabel_ = addRow(tr("Frame rate"), "fps");
    cpuLabel_ = addRow(tr("CPU record"), "cpu");
    gpuLabel_ = addRow(tr("GPU frame"), "gpu");
    sceneLabel_ = addRow(tr("Scene"), "scene");
    layout->addLayout(form);

    layout->addWidget(makeProfilerSection(tr("GPU passes"), this));
    passList_ = new QTreeWidget(this);
    passList_->setObjectName(QStringLiteral("passes"));
    passList_->setColumnCount(2);
    passList_->setHeaderLabels({tr("Pass"), tr("ms")});
    passList_->setRootIsDecorated(false);
    passList_->header()->setStretchLastSection(false);
    passList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    passList_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    passList_->setMinimumHeight(120);
    layout->addWidget(passList_, 1);

    layout->addWidget(makeProfilerSection(tr("Video memory"), this));
    memoryBar_ = new QProgressBar(this);
    memoryBar_->setObjectName(QStringLiteral("memoryBar"));
    memoryBar_->setTextVisible(false);
    memoryBar_->setRange(0, kMemoryBarSteps);
    memoryBar_->setValue(0);
    layout->addWidget(memoryBar_);
    memoryLabel_ = new QLabel(this);
    memoryLabel_->setObjectName(QStringLiteral("memory"));
    memoryLabel_->setProperty(app::theme::kMuted, true);
    memoryLabel_->setWordWrap(true);
    layout->addWidget(memoryLabel_);
    layout_ = layout;

    auto* timer = new QTimer(this);
    timer->setInterval(kProfilerRefreshMs);
    connect(timer, &QTimer::timeout, this, &ProfilerPanel::refresh);
    timer->start();
}

ProfilerPanel::~ProfilerPanel() = default;

void ProfilerPanel::showDevice(const render::RenderContext& context)
{
    const rhi::GpuCapabilities& caps = context.caps();
    const auto yesNo = [this](bool value) { return value ? tr("yes") : tr("no"); };
    auto* device =
        new QLabel(tr("%1\n%2 · Vulkan %3\nTimestamps: %4 · RT: %5 · Mesh shaders: %6")
                       .arg(QString::fromStdString(caps.name), QString::fromStdString(caps.driverName),
                            QString::fromStdString(rhi::versionString(caps.apiVersion)), yesNo(caps.timestamps),
                            yesNo(caps.rayTracingPipeline && caps.accelerationStructure), yesNo(caps.meshShader)),
                   this);
    device->setObjectName(QStringLiteral("device"));
    device->setProperty(app::theme::kMuted, true);
    device->setWordWrap(true);
    layout_->addWidget(device);
}

void ProfilerPanel::onFrame(double ms)
{
    graph_->push(ms);
    accumulatedMs_ += ms;
    ++frameCount_;
}

void ProfilerPanel::refresh()
{
    if (frameCount_ > 0) {
        averageMs_ = accumulatedMs_ / frameCount_;
        accumulatedMs_ = 0.0;
        frameCount_ = 0;
        if (averageMs_ > 0.0) {
            fpsLabel_->setText(
                QStringLiteral("%1 fps  (%2 ms)").arg(1000.0 / averageMs_, 0, 'f', 0).arg(averageMs_, 0, 'f', 2));
        }
    }

    const render::FrameStats* stats = stats_ ? stats_() : nullptr;
    if (stats == nullptr) {
        return;
    }
    cpuLabel_->setText(QStringLiteral("%1 ms").arg(stats->cpuMs, 0, 'f', 3));
    gpuLabel_->setText(stats->gpuMs > 0.0 ? QStringLiteral("%1 ms").arg(stats->gpuMs, 0, 'f', 3) : tr("n/a"));
    sceneLabel_->setText(tr("%1 draws · %2 tris · %3 visible · %4 culled · %5 lights · %6×%7")
                             .arg(stats->draw.draws)
                             .arg(stats->draw.triangles)
                             .arg(stats->draw.visibleObjects)
                             .arg(stats->draw.culledObjects)
                             .arg(stats->draw.lights)
                             .arg(stats->extent.width)
                             .arg(stats->extent.height));

    // Items are made only when the number of passes changes; otherwise only their
    // texts move.
    const auto& timings = stats->gpuTimings;
    if (passList_->topLevelItemCount() != static_cast<int>(timings.size())) {
        passList_->clear();
        for (std::size_t i = 0; i < timings.size(); ++i) {
            passList_->addTopLevelItem(new QTreeWidgetItem);
        }
    }
    for (std::size_t i = 0; i < timings.size(); ++i) {
        QTreeWidgetItem* item = passList_->topLevelItem(static_cast<int>(i));
        item->setText(0, QString::fromStdString(timings[i].name));
        item->setText(1, QString::number(timings[i].milliseconds, 'f', 3));
    }

    const double usedMiB = inMebibytes(stats->memory.used);
    const double budgetMiB = inMebibytes(stats->memory.budget);
    // Clamped: the bar ignores a value outside its range and would keep a stale fill
    // when the heaps run over their budget.
    const double share = budgetMiB > 0.0 ? usedMiB / budgetMiB : 0.0;
    const int fill = static_cast<int>(std::clamp(share * kMemoryBarSteps, 0.0, double{kMemoryBarSteps}));
    memoryBar_->setValue(fill);
    memoryLabel_->setText(
        tr("%1 MiB used of %2 MiB budget (device-local heaps)").arg(usedMiB, 0, 'f', 1).arg(budgetMiB, 0, 'f', 0));
}

QWidget* makeProfilerPanel(app::VulkanViewport& frames, std::function<const render::FrameStats*()> stats)
{
    auto* profiler = new ProfilerPanel(std::move(stats));
    QObject::connect(&frames, &app::VulkanViewport::frameRendered, profiler,
                     [profiler, &frames] { profiler->onFrame(frames.frameIntervalMs()); });
    return profiler;
}

void showProfilerDevice(QWidget& profiler, const render::RenderContext& context)
{
    if (auto* panel = qobject_cast<ProfilerPanel*>(&profiler)) {
        panel->showDevice(context);
    }
}

} // namespace orvane::editor
