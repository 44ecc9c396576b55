// The profiler offscreen: the frame rate over a refresh, the statistics rows, the
// pass list's items, the memory bar, the frame-time graph's history, scale and
// drawing, and the device line over a real render context.

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <orvane/core/ByteUnits.h>
#include <orvane/core/LogLevel.h>
#include <orvane/panels/ToolPanels.h>
#include <orvane/render/FrameStats.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/WindowTest.h>

#include "tools/FrameTimeGraph.h"
#include "tools/ProfilerPanel.h"

namespace orvane::editor {
namespace {

// Feeds a profiler panel made-up frame intervals and statistics and checks the texts, bars and
// drawing that result. Intervals go in through onFrame(), while statistics are read through a
// callback the panel is given, so a test changes the fixture's values and then calls refresh().
// That fires the panel's timer signal by hand, so no test waits for real time. The graph is also
// drawn alone and examined pixel by pixel, and the device line is tested without the fixture, on a
// real render context.
class ProfilerTest : public orvane::test::WindowTest {
public:
    // What the panel's quarter-second timer does.
    void refresh() { QMetaObject::invokeMethod(panel.findChild<QTimer*>(), "timeout"); }
    QString text(const char* name) const { return panel.findChild<QLabel*>(QLatin1String(name))->text(); }
    QTreeWidget& passes() const { return *panel.findChild<QTreeWidget*>(QStringLiteral("passes")); }
    QProgressBar& memoryBar() const { return *panel.findChild<QProgressBar*>(QStringLiteral("memoryBar")); }
    FrameTimeGraph& graph() const { return *panel.findChild<FrameTimeGraph*>(QStringLiteral("graph")); }

    render::FrameStats stats;
    // Set to false, it makes the callback return null, which stands for a frame without
    // statistics.
    bool haveStats = true;
    // Declared last because its callback reads the two members above, and so destroyed before
    // them.
    ProfilerPanel panel{[this] { return haveStats ? &stats : nullptr; }};
};

TEST_F(ProfilerTest, FrameRateAveragesTheFramesOfOneRefreshAndKeepsItWithoutFrames)
{
    haveStats = false;
    EXPECT_EQ(text("fps"), QStringLiteral("-"));
    refresh();
    EXPECT_EQ(text("fps"), QStringLiteral("-"));
    // Ten frames of 20 ms average 20 ms, and 1000 / 20 gives the 50 fps expected below.
    for (int i = 0; i < 10; ++i) {
        panel.onFrame(20.0);
    }
    refresh();
    EXPECT_EQ(text("fps"), QStringLiteral("50 fps  (20.00 ms)"));
    // No frame has come since the last refresh, so there is nothing to average: the old text must
    // stay, with no division by zero frames.
    refresh();
    EXPECT_EQ(text("fps"), QStringLiteral("50 fps  (20.00 ms)"));
    EXPECT_EQ(text("cpu"), QStringLiteral("-")) << "no statistics, nothing else changes";
    EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("device"))) << "no render context, no device line";
}

TEST_F(ProfilerTest, StatisticsRows)
{
    stats.cpuMs = 0.25;
    stats.draw.draws = 12;
    stats.draw.triangles = 3456;
    stats.draw.visibleObjects = 7;
    stats.draw.culledObjects = 3;
    stats.draw.lights = 2;
    stats.extent = {640, 360};
    struct Case {
        double gpuMs;
        const char* shown;
    };
    // Only a positive GPU time is shown as a time. Zero and negative values both read "n/a".
    for (const Case& c : {Case{1.5, "1.500 ms"}, Case{0.0, "n/a"}, Case{-1.0, "n/a"}}) {
        SCOPED_TRACE(c.shown);
        stats.gpuMs = c.gpuMs;
        refresh();
        EXPECT_EQ(text("gpu"), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(text("cpu"), QStringLiteral("0.250 ms"));
    EXPECT_EQ(text("scene"), QStringLiteral("12 draws · 3456 tris · 7 visible · 3 culled · 2 lights · 640×360"));

    // The new CPU time of 9.0 sits in the struct but is not handed out, so a panel that held on to
    // an earlier pointer would show it and fail.
    haveStats = false;
    stats.cpuMs = 9.0;
    refresh();
    EXPECT_EQ(text("cpu"), QStringLiteral("0.250 ms")) << "a frame without statistics keeps the last texts";
}

TEST_F(ProfilerTest, PassListReusesItsItemsWhileThePassCountStays)
{
    stats.gpuTimings = {{"Shadows", 1.0}, {"Opaque", 2.5}, {"Post", 0.125}};
    refresh();
    ASSERT_EQ(passes().topLevelItemCount(), 3);
    // The item pointers are kept to tell updated items from new ones that merely show the same
    // texts.
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(passes().topLevelItem(i));
    }

    // Still three passes, but with other names and times: the same items must take the new texts.
    stats.gpuTimings = {{"Depth", 0.5}, {"Opaque", 2.0}, {"Bloom", 0.75}};
    refresh();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(passes().topLevelItem(i), items[static_cast<std::size_t>(i)]) << "item " << i;
    }
    EXPECT_EQ(passes().topLevelItem(0)->text(0), QStringLiteral("Depth"));
    EXPECT_EQ(passes().topLevelItem(2)->text(1), QStringLiteral("0.750"));

    // The count falls from three to two, so no stale third row may remain. Whether these items are
    // the old ones is left open.
    stats.gpuTimings = {{"Opaque", 3.0}, {"Post", 1.0}};
    refresh();
    ASSERT_EQ(passes().topLevelItemCount(), 2);
    EXPECT_EQ(passes().topLevelItem(1)->text(0), QStringLiteral("Post"));
    EXPECT_EQ(passes().topLevelItem(1)->text(1), QStringLiteral("1.000"));
}

TEST_F(ProfilerTest, MemoryBarAndLabel)
{
    struct Case {
        const char* name;
        std::uint64_t used;
        std::uint64_t budget;
        int fill;
        const char* label;
    };
    // The bar runs from 0 to 1000. For the second case 256.5 / 1024 of 1000 is 250.49, shown as
    // 250. Usage above the budget stops at 1000 while the label still gives the true 1500.0, and a
    // zero budget must give 0 and not a division by zero.
    const std::vector<Case> cases{
        {"no budget extension: nothing used of the heaps", 0, 2048 * kMebibyte, 0,
         "0.0 MiB used of 2048 MiB budget (device-local heaps)"},
        {"a quarter, truncated", 256 * kMebibyte + kMebibyte / 2, 1024 * kMebibyte, 250,
         "256.5 MiB used of 1024 MiB budget (device-local heaps)"},
        {"over the budget fills the bar", 1500 * kMebibyte, 1000 * kMebibyte, 1000,
         "1500.0 MiB used of 1000 MiB budget (device-local heaps)"},
        {"a zero budget empties it", 0, 0, 0, "0.0 MiB used of 0 MiB budget (device-local heaps)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats.memory = {c.used, c.budget};
        refresh();
        EXPECT_EQ(memoryBar().value(), c.fill);
        EXPECT_EQ(text("memory"), QString::fromUtf8(c.label));
    }
}

TEST_F(ProfilerTest, GraphKeepsTheLastIntervalsAndScalesToTheLargest)
{
    // More frames than the history holds, so the oldest must have been dropped. The intervals
    // repeat from 10 to 16 ms, and the last one is 10 + 299 % 7 = 15.
    for (int i = 0; i < 300; ++i) {
        panel.onFrame(10.0 + (i % 7));
    }
    EXPECT_EQ(graph().samples().size(), FrameTimeGraph::kMaxSamples);
    EXPECT_DOUBLE_EQ(graph().samples().back(), 10.0 + (299 % 7));
    // The largest sample is 16 ms, far below 33.4, so this is the scale's lower limit and short
    // frames do not stretch the graph.
    EXPECT_DOUBLE_EQ(graph().scale(), 33.4);

    // A 100 ms frame exceeds the lower limit, so the scale now follows the largest sample, with
    // some room above it.
    panel.onFrame(100.0);
    EXPECT_DOUBLE_EQ(graph().scale(), 110.0);
    // One push fewer than the history holds, so the 100 ms frame is now the oldest sample. The
    // next push drops it, and the scale must fall back at once.
    for (std::size_t i = 0; i + 1 < FrameTimeGraph::kMaxSamples; ++i) {
        panel.onFrame(16.0);
    }
    EXPECT_DOUBLE_EQ(graph().scale(), 110.0) << "the 100 ms frame is still the oldest sample";
    panel.onFrame(16.0);
    EXPECT_DOUBLE_EQ(graph().scale(), 33.4);
}

// Pixels of the curve's blue in a column of the grab.
int curvePixels(const QImage& image, int x)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        // The limit on red keeps white and light grey out, since their blue is high as well.
        count += pixel.blue() > 200 && pixel.red() < 140 ? 1 : 0;
    }
    return count;
}

TEST_F(ProfilerTest, GraphDrawsDashedGuidesAndACurveAcrossAFullHistory)
{
    FrameTimeGraph lone;
    lone.resize(480, 70);
    lone.push(20.0);
    const QImage single = orvane::test::grabWidget(lone);
    // Counts over the whole image, so a stray dot anywhere would be found.
    int blue = 0;
    for (int x = 0; x < single.width(); ++x) {
        blue += curvePixels(single, x);
    }
    EXPECT_EQ(blue, 0) << "one sample draws no curve";

    // The 60 fps guide: dashed, so its row alternates between guide (blended over two
    // rows by antialiasing) and background.
    const double top = lone.scale();
    // Turns 16.67 ms into a pixel row of the 70-pixel widget, measured up from the bottom. At a
    // scale of 33.4 it is 69.5 - 34.44 = 35.06, and adding 0.5 before the cast rounds it to row
    // 35.
    const int guideRow = static_cast<int>(69.5 - 69.0 * 16.67 / top + 0.5);
    int guide = 0;
    int gap = 0;
    for (int x = 60; x < single.width() - 2; ++x) {
        const QColor pixel = single.pixelColor(x, guideRow);
        // Red from 30 to 60 counts as guide and up to 22 as background. Values in between count as
        // neither, so blended dash ends do not matter.
        guide += pixel.red() >= 30 && pixel.red() <= 60 ? 1 : 0;
        gap += pixel.red() <= 22 ? 1 : 0;
    }
    // Both are needed: a solid line would leave no gaps, and a missing one no guide pixels. The
    // loop looks at 418 columns, so 50 leaves wide room for the dash pattern.
    EXPECT_GT(guide, 50);
    EXPECT_GT(gap, 50);

    // Equal samples give a level curve, so a column without blue means that the curve does not
    // reach it.
    FrameTimeGraph full;
    full.resize(480, 70);
    for (std::size_t i = 0; i < FrameTimeGraph::kMaxSamples; ++i) {
        full.push(10.0);
    }
    const QImage image = orvane::test::grabWidget(full);
    EXPECT_GT(curvePixels(image, 2), 0) << "a full history starts at the left edge";
    EXPECT_GT(curvePixels(image, image.width() - 2), 0);
    EXPECT_GT(curvePixels(image, image.width() / 2), 0);
}

// Added once the context is there: the device as the panel's last line.
TEST(ProfilerDeviceLine, NamesTheRenderContextsDevice)
{
    // Declared before the context, so it captures messages from the context's creation to its
    // destruction.
    orvane::test::LogCapture log;
    render::RenderContextConfig config;
    config.validation = true;
    config.shaderDir = ORVANE_EDITOR_TEST_SHADER_DIR;
    std::unique_ptr<render::RenderContext> context;
    // The pointer lives outside the macro, so the context outlasts the check. An exception ends
    // the test here, before anything uses it.
    ASSERT_NO_THROW(context = std::make_unique<render::RenderContext>(config));
    // A reference into the context, valid only until the reset below.
    const rhi::GpuCapabilities& caps = context->caps();
    ProfilerPanel panel({}, nullptr);
    showProfilerDevice(panel, *context);
    auto* device = panel.findChild<QLabel*>(QStringLiteral("device"));
    ASSERT_NE(device, nullptr);
    const QString line = device->text();
    // The names and the version come from the device itself, while "no" for ray tracing and mesh
    // shaders is fixed. The multi-argument arg() replaces in one pass, so a percent sign in a
    // device name cannot be taken for a placeholder.
    const QString expected = QStringLiteral("%1\n%2 · Vulkan %3\nTimestamps: %4 · RT: no · Mesh shaders: no")
                                 .arg(QString::fromStdString(caps.name), QString::fromStdString(caps.driverName),
                                      QString::fromStdString(rhi::versionString(caps.apiVersion)),
                                      caps.timestamps ? QStringLiteral("yes") : QStringLiteral("no"));
    EXPECT_EQ(line, expected);
    EXPECT_TRUE(line.contains(QLatin1String("Vulkan 1.3."))) << line.toStdString();
    // The test expects Mesa's software renderer, so it fails on a machine where the context picks
    // a hardware device.
    EXPECT_TRUE(QString::fromStdString(caps.name).contains(QLatin1String("llvmpipe"))) << caps.name;
    QLayout* layout = panel.layout();
    EXPECT_EQ(layout->itemAt(layout->count() - 1)->widget(), device) << "the last line";
    // Destroyed before the log is read, so errors reported during teardown count too.
    context.reset();
    EXPECT_EQ(log.texts(LogLevel::Error, "Vulkan"), std::vector<std::string>{});
}

} // namespace
} // namespace orvane::editor
