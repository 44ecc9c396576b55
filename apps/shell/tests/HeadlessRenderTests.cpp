// Rendering a project's default scene to an image file from the command line: the
// image's size and format, the report line, and failures that write nothing and end
// with the documented exit codes.

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include <QImage>

#include <orvane/test/FileWriterChecks.h>
#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;
using test::qtPath;

// The report line of a render of `project` to `output`, with at least one draw.
std::regex reportLine(const std::string& project, int width, int height, const std::string& output)
{
    return std::regex(
        "Rendered '" + project + "' \\(" + std::to_string(width) + "x" + std::to_string(height) +
        "\\) on llvmpipe [^\n]* in [0-9]+\\.[0-9] ms \\(GPU [0-9]+\\.[0-9]{3} ms, [1-9][0-9]* draws, [0-9]+ "
        "triangles\\) -> " +
        output + "\n");
}

// Pixels in the rectangle (fractions of the image) whose red stands well above
// their blue: the showcase's red spheres, never its grey-blue sky.
int reddishPixels(const QImage& image, double left, double top, double right, double bottom)
{
    int count = 0;
    for (int y = int(top * image.height()); y < int(bottom * image.height()); ++y) {
        for (int x = int(left * image.width()); x < int(right * image.width()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > qBlue(pixel) + 40 ? 1 : 0;
        }
    }
    return count;
}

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
        const std::regex report = reportLine("Show", c.width, c.height, c.output.toStdString());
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

TEST_F(HeadlessRender, TheShowcaseShowsItsSpheresTheSameEveryTime)
{
    // Validated, so a frame that the layers object to fails here.
    const auto first = render("first.png", 320, 180, {"--validation"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(contains(first.err, "[error]")) << first.err;
    ASSERT_EQ(render("second.png", 320, 180).exitCode, 0);
    const QImage image(qtPath(run.work() / "first.png"));
    ASSERT_FALSE(image.isNull());
    // The row of red spheres crosses the middle; the sky above the horizon is bare.
    EXPECT_GT(reddishPixels(image, 0.35, 0.48, 0.65, 0.58), 200);
    EXPECT_EQ(reddishPixels(image, 0.0, 0.0, 1.0, 0.2), 0);
    EXPECT_EQ(test::readFileBytes(run.work() / "first.png"), test::readFileBytes(run.work() / "second.png"));
}

TEST(HeadlessRenderTemplates, EveryTemplateRendersAPictureThroughItsCamera)
{
    const ProgramRun run;
    for (const char* name : {"empty", "basic", "physics", "platformer"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run.editor({"--headless", "--create", name, "--template", name}).exitCode, 0);
        const QString output = QString(name) + ".png";
        const auto result = run.editor(
            {"--headless", "--project", name, "--render", output, "--width", "320", "--height", "180", "--validation"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_FALSE(contains(result.err, "[error]")) << result.err;
        EXPECT_TRUE(std::regex_match(result.out, reportLine(name, 320, 180, output.toStdString()))) << result.out;
        const QImage image(qtPath(run.work() / output.toStdString()));
        ASSERT_EQ(image.size(), QSize(320, 180));
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; ++y) {
            for (int x = 0; x < image.width() && !varied; ++x) {
                varied = image.pixel(x, y) != image.pixel(0, 0);
            }
        }
        EXPECT_TRUE(varied);
    }
}

// The picture is written as a file of its own: a link at the output is replaced, a
// FIFO there is refused, and a full disk keeps the old picture.
TEST_F(HeadlessRender, TheOutputReplacesALinkAndKeepsTheOldPictureWhenItCannotWrite)
{
    const std::filesystem::path output = run.work() / "pictures" / "out.png";
    const test::FileWriter writer{
        "rendered picture", output, [&](bool failureExpected) {
            const auto result = render(qtPath(output), 8, 8);
            EXPECT_EQ(contains(result.err, "[error] [Headless] could not write"), failureExpected) << result.err;
            return result.exitCode == 0;
        }};
    test::checkFileWriter(writer);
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

    // A full disk: the picture could not be stored, which is no success however
    // small it is (its bytes would otherwise wait in a buffer whose failed flush
    // nobody sees). Neither the picture nor a temporary file stays.
    ProgramRun fullDisk;
    fullDisk.limitFileSize(512);
    const auto full = fullDisk.editor({"--headless", "--project", qtPath(run.work() / "Show"), "--render", "small.png",
                                       "--width", "64", "--height", "64"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(contains(full.err, "[error] [Headless] could not write 'small.png'")) << full.err;
    EXPECT_FALSE(contains(full.out, "Rendered")) << full.out;
    EXPECT_TRUE(std::filesystem::is_empty(fullDisk.work()));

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
