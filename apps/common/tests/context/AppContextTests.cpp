/*
 * Checks which window-surface extensions are picked from those a Vulkan loader offers, and how
 * AppContext behaves when its renderer or its recent-projects file fails. A renderer failure stays
 * quiet until a caller requests the renderer; it is then logged once and kept as the error text.
 * The recent-projects list is loaded while a context is constructed and written by
 * saveRecentProjects, so contexts that live side by side meet through one file on disk. The
 * fixture points XDG_CONFIG_HOME at a temporary folder before a test constructs a context, and the
 * tests read failures that throw nothing from a captured log.
 */
#include <orvane/appcommon/AppContext.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Log.h>
#include <orvane/rhi/VulkanError.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>

#include "context/SurfaceExtensions.h"

namespace orvane::app {
namespace {

TEST(SurfaceExtensions, OfferedOnesInTheFixedOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> offered;
        std::vector<std::string> chosen; // empty: refused
    };
    const Case cases[] = {
        {"surface and one platform",
         {"VK_KHR_win32_surface", "VK_EXT_debug_utils", "VK_KHR_surface"},
         {"VK_KHR_surface", "VK_KHR_win32_surface"}},
        {"every platform, shuffled",
         {"VK_KHR_xlib_surface", "VK_KHR_win32_surface", "VK_KHR_xcb_surface", "VK_KHR_surface",
          "VK_KHR_wayland_surface"},
         {"VK_KHR_surface", "VK_KHR_wayland_surface", "VK_KHR_xcb_surface", "VK_KHR_xlib_surface",
          "VK_KHR_win32_surface"}},
        {"whole names only",
         {"VK_KHR_surface", "VK_KHR_xcb_surface2", "VK_KHR_surface_protected_capabilities"},
         {"VK_KHR_surface"}},
        {"platform extensions without the surface", {"VK_KHR_xcb_surface", "VK_KHR_wayland_surface"}, {}},
        {"nothing offered", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chosen.empty()) {
            try {
                surfaceExtensions(c.offered);
                // Reached when the call returns without throwing; an exception of another type
                // leaves the test body, and GoogleTest fails the test for it.
                ADD_FAILURE() << "accepted";
            } catch (const rhi::UnsupportedHardwareError& error) {
                EXPECT_STREQ(error.what(), "the Vulkan loader offers no VK_KHR_surface; cannot present to windows");
            }
        } else {
            EXPECT_EQ(surfaceExtensions(c.offered), c.chosen);
        }
    }
}

// Each test with its own configuration folder, where the recent-projects list lives.
class AppContextTest : public ::testing::Test {
protected:
    AppContextTest() { test::testApplication(); }

    test::TempDir config_;
    // Declared after config_ because its initialiser reads that folder's path; destruction runs
    // the other way round, so the variable goes before the folder does.
    test::ScopedVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
};

// Made at the first request or started on a worker before it: the same answers.
TEST_F(AppContextTest, WithoutAVulkanDriverEveryRequestIsNullAndOneLineIsLogged)
{
    const test::ScopedVariable drivers("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    // The Vulkan loader prefers this variable to VK_ICD_FILENAMES, so a value set on the machine
    // would bring a real driver back into the test.
    const test::ScopedVariable newerDrivers("VK_DRIVER_FILES", std::nullopt);
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "started on a worker" : "made at the first request");
        // Outlives the context in the block below, so lines logged during its destruction are
        // counted too.
        test::LogCapture log;
        {
            AppOptions options;
            options.validation = true;
            AppContext context(std::move(options));
            if (prepared) {
                context.prepareRenderer();
                // Must hold even if the worker has already failed by now: the start stays pending
                // until a request collects its result, otherwise this check would depend on
                // timing.
                EXPECT_TRUE(context.rendererPending());
            }
            EXPECT_TRUE(context.rendererError().isEmpty()) << "nothing is reported before a request";
            // The first request takes the result, which ends the pending state. The later requests
            // must answer from that result: a second attempt would add another error line and
            // break the count of one below.
            EXPECT_EQ(context.renderer(), nullptr);
            EXPECT_FALSE(context.rendererPending());
            EXPECT_EQ(context.renderer(), nullptr);
            EXPECT_EQ(context.renderContext(), nullptr);
            EXPECT_EQ(context.vulkanInstance(), nullptr);
            EXPECT_FALSE(context.rendererError().isEmpty());
            const auto errors = log.texts(LogLevel::Error, "Renderer");
            // Stops the test here on a mismatch, since errors[0] is read next.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Vulkan initialisation failed: " + context.rendererError().toStdString());
            // The bridge hears the line too: its sink is registered.
            ASSERT_FALSE(context.logBridge().history().empty());
            EXPECT_EQ(context.logBridge().history().back().text.toStdString(), errors[0]);
            context.prepareRenderer();
            EXPECT_FALSE(context.rendererPending()) << "an attempt is made once";
        }
        // The sink is gone with its bridge: logging now must not reach freed memory.
        log::error("App", "after the context");
        EXPECT_EQ(log.count(LogLevel::Error, "Renderer"), 1u);
    }
}

// A start nobody asks for reports nothing: its failure is only told to a request.
TEST_F(AppContextTest, AStartedRendererNobodyAsksForEndsWithTheContextUnreported)
{
    const test::ScopedVariable drivers("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    const test::ScopedVariable newerDrivers("VK_DRIVER_FILES", std::nullopt);
    test::LogCapture log;
    {
        AppContext context{AppOptions{}};
        // The context is destroyed straight after this call, possibly while the worker is still
        // busy, so its destructor has to cope with an unfinished start.
        context.prepareRenderer();
    }
    EXPECT_EQ(log.count(LogLevel::Error, "Renderer"), 0u);
}

TEST_F(AppContextTest, ValidationFollowsTheOptionAndDefaultsToOff)
{
    struct Case {
        std::optional<bool> option;
        bool enabled;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{std::nullopt, false}}) {
        AppOptions options;
        options.validation = c.option;
        // Each case gets a temporary context that ends with the statement, so no setting carries
        // over to the next one.
        EXPECT_EQ(AppContext(std::move(options)).validationEnabled(), c.enabled);
    }
}

TEST_F(AppContextTest, RecentProjectsLoadAndSaveFailuresAreWarnings)
{
    const auto file = ProjectRegistry::defaultStorageFile();
    test::writeFileBytes(file, "{ not json");
    test::LogCapture log;
    // The broken file is read during construction: the warning is already there on the next line,
    // and the list starts out empty but usable.
    AppContext context{AppOptions{}};
    EXPECT_EQ(log.texts(LogLevel::Warn, "Hub").size(), 1u);
    EXPECT_TRUE(context.recentProjects().entries().empty());

    context.recentProjects().touch(config_.path() / "Demo" / "Demo.orvane", "Demo");
    context.saveRecentProjects();
    // A separate registry reads the file back, so the check sees what reached the disk and not the
    // context's own list. The save has replaced the broken text.
    ProjectRegistry reread(file);
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].name, "Demo");

    // A folder where the file should be: the atomic write cannot replace it.
    std::filesystem::remove(file);
    // Turns the file's path into a folder with something in it, which a rename cannot replace.
    std::filesystem::create_directories(file / "blocked");
    context.saveRecentProjects();
    const auto warnings = log.texts(LogLevel::Warn, "Hub");
    ASSERT_EQ(warnings.size(), 2u);
    // rfind with position 0 can match at the start alone, so this is a prefix test; the rest of
    // the message is left open.
    EXPECT_EQ(warnings[1].rfind("could not save recent projects: ", 0), 0u) << warnings[1];
}

// The hub and an editor run side by side, each with the list it loaded at its start:
// neither's save drops what the other recorded, and a removal holds.
TEST_F(AppContextTest, TheHubAndAnEditorKeepEachOthersRecentProjects)
{
    const std::filesystem::path a = config_.path() / "A" / "A.orvane";
    const std::filesystem::path b = config_.path() / "B" / "B.orvane";
    const std::filesystem::path c = config_.path() / "C" / "C.orvane";
    {
        AppContext first{AppOptions{}};
        first.recentProjects().touch(a, "A");
        first.saveRecentProjects();
    }
    // Both contexts load the same list, [A], before either changes it.
    AppContext hub{AppOptions{}};
    AppContext editor{AppOptions{}};
    const auto saved = [] {
        ProjectRegistry reread(ProjectRegistry::defaultStorageFile());
        EXPECT_TRUE(reread.load());
        std::vector<std::filesystem::path> paths;
        for (const RecentProject& entry : reread.entries()) {
            paths.push_back(entry.path);
        }
        return paths;
    };

    hub.recentProjects().touch(b, "B");
    hub.saveRecentProjects();
    // The editor loaded [A] and never touched B, yet its save must keep the B the hub wrote. The
    // newest touch comes first, hence [A, B].
    editor.recentProjects().touch(a, "A");
    editor.saveRecentProjects();
    EXPECT_EQ(saved(), (std::vector{a, b}));

    hub.recentProjects().remove(b);
    hub.saveRecentProjects();
    // This save must not bring back B, which the hub has just removed from the file.
    editor.recentProjects().touch(a, "A");
    editor.saveRecentProjects();
    EXPECT_EQ(saved(), std::vector{a});

    editor.recentProjects().remove(a);
    editor.saveRecentProjects();
    // The other direction: the hub has held A since its start, and saving C must not restore what
    // the editor removed, so [C] remains.
    hub.recentProjects().touch(c, "C");
    hub.saveRecentProjects();
    EXPECT_EQ(saved(), std::vector{c});
}

} // namespace
} // namespace orvane::app
