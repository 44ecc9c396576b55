// Rendering a project's default scene to an image file from the command line: the
// image's size and format, the report line, and failures that write nothing and end
// with the documented exit codes.

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include <QImage>

#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;
using test::qtPath;

class HeadlessRender : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(run.editor({"--headless", "--create", "Show", "--template", "showcase"}).exitCode, 0);
    }

    test::ProgramResult render(const QString& output, int width, int height, const QStringList& extra = {}) const
    {
        return run.editor(QStringList{"--headless", "--project", "Show", "--render", output, "--width",
                              QString::number(width), "--height", QString::number(height)} +
            extra);
    }

    ProgramRun run;
};

TEST_F(HeadlessRender, WritesAnImageOfTheAskedSizeAndReportsTheFrame)
{
    struct Case {
        const char* name;
        QString output;
        int width;
        int height;
        QStringList extra;
        std::string instance;
    };
    const Case cases[] = {
        {"png", "out.png", 320, 180, {}, "validation off"},
        // Rows of 28 bytes: no padding may reach the file. Under validation, which
        // must find nothing wrong.
        {"odd size, validated", "tiny.bmp", 7, 5, {"--validation"}, "validation on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = render(c.output, c.width, c.height, c.extra);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::regex report(
            "Rendered 'Show' \\(" + std::to_string(c.width) + "x" + std::to_string(c.height) +
            "\\) on llvmpipe [^\n]* in [0-9]+\\.[0-9] ms \\(GPU [0-9]+\\.[0-9]{3} ms, [1-9][0-9]* draws, [1-9][0-9]* "
            "triangles\\) -> " +
            c.output.toStdString() + "\n");
        EXPECT_TRUE(std::regex_match(result.out, report)) << result.out;

        const QImage image(qtPath(run.work() / c.output.toStdString()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_TRUE(contains(result.err, "[Vulkan] instance created (") && contains(result.err, c.instance))
            << result.err;
        EXPECT_FALSE(contains(result.err, "[error]")) << result.err;
    }
    // The suffix chose the format.
    EXPECT_TRUE(test::readFileBytes(run.work() / "out.png").starts_with("\x89PNG"));
    EXPECT_TRUE(test::readFileBytes(run.work() / "tiny.bmp").starts_with("BM"));
}

TEST_F(HeadlessRender, FailuresWriteNothingAndEndWithTheirExitCode)
{
    const auto unknownFormat = render("out.xyz", 8, 8);
    EXPECT_EQ(unknownFormat.exitCode, 1);
    EXPECT_TRUE(contains(unknownFormat.err, "[error] [Headless] could not write 'out.xyz'")) << unknownFormat.err;
    EXPECT_FALSE(contains(unknownFormat.out, "Rendered")) << unknownFormat.out;
    EXPECT_FALSE(std::filesystem::exists(run.work() / "out.xyz"));

    const auto missingFolder = render("no/such/folder/out.png", 8, 8);
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_TRUE(contains(missingFolder.err, "[error] [Headless] could not write 'no/such/folder/out.png'"))
        << missingFolder.err;

    // No Vulkan driver at all: the hardware cannot render, and no file appears.
    ProgramRun noDriver;
    noDriver.set("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    noDriver.unset("VK_DRIVER_FILES");
    const auto project = run.work() / "Show";
    const auto result = noDriver.editor({"--headless", "--project", qtPath(project), "--render", "out.png"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(contains(result.err, "[error] [Headless] ")) << result.err;
    EXPECT_FALSE(contains(result.out, "Rendered")) << result.out;
    EXPECT_FALSE(std::filesystem::exists(noDriver.work() / "out.png"));
}

} // namespace
} // namespace orvane::app
