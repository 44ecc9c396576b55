/*
 * Checks where the engine looks for shaders and keeps its config, cache, logs and projects. The
 * results depend on environment variables, the current folder and what exists on disk, so the
 * tests set these up first, with ScopedVariable holding each variable for one scope and TempDir
 * giving a folder of its own.
 */
#include <orvane/core/Paths.h>
#include <orvane/core/Platform.h>

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

using test::ScopedVariable;

TEST(Paths, ExecutableDirIsFolderOfTheTestProgram)
{
    const auto folder = paths::executableDir();
    // This is the file name of the test program, so renaming the program means changing it here
    // too.
    EXPECT_TRUE(stdfs::exists(folder / "orvane_core_tests"));
}

TEST(Paths, ShaderDirFromVariableOrBesideExecutable)
{
    {
        ScopedVariable variable("ORVANE_SHADER_DIR", "/opt/shaders");
        EXPECT_EQ(paths::shaderDir(), stdfs::path("/opt/shaders"));
    }
    // An empty variable counts as unset, so both values lead to the folder beside the executable.
    for (const std::optional<std::string>& value : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedVariable variable("ORVANE_SHADER_DIR", value);
        EXPECT_EQ(paths::shaderDir(), paths::executableDir() / "shaders");
    }
}

TEST(Paths, UserFoldersFollowXdgVariablesAndAreCreated)
{
    test::TempDir dir;
    const auto home = dir / "home";
    // The rows that fall back to HOME create folders, and this keeps them out of the real home.
    // The folder itself is not created here, so missing parents have to be made as well.
    ScopedVariable homeVariable("HOME", home.string());

    struct Case {
        const char* name;
        std::optional<std::string> variableValue;
        stdfs::path expectedConfig, expectedCache, expectedLogs;
    };
    // The same value goes into all three variables, so the "set" row tells the results apart by
    // their last parts. A relative path is ignored as if the variable were unset.
    const Case cases[] = {
        {"set", (dir / "xdg").string(), dir / "xdg" / "Orvane", dir / "xdg" / "Orvane" / "Cache",
         dir / "xdg" / "Orvane" / "Logs"},
        {"unset", std::nullopt, home / ".config" / "Orvane", home / ".cache" / "Orvane" / "Cache",
         home / ".local" / "state" / "Orvane" / "Logs"},
        {"empty", "", home / ".config" / "Orvane", home / ".cache" / "Orvane" / "Cache",
         home / ".local" / "state" / "Orvane" / "Logs"},
        {"relative (invalid)", "relative/dir", home / ".config" / "Orvane", home / ".cache" / "Orvane" / "Cache",
         home / ".local" / "state" / "Orvane" / "Logs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable config("XDG_CONFIG_HOME", c.variableValue);
        ScopedVariable cache("XDG_CACHE_HOME", c.variableValue);
        ScopedVariable state("XDG_STATE_HOME", c.variableValue);
        EXPECT_EQ(paths::userConfigDir(), c.expectedConfig);
        EXPECT_EQ(paths::userCacheDir(), c.expectedCache);
        EXPECT_EQ(paths::userLogDir(), c.expectedLogs);
        // The last three rows share their folders, so "unset" is the row that proves the fallback
        // folders are created.
        EXPECT_TRUE(stdfs::is_directory(c.expectedConfig));
        EXPECT_TRUE(stdfs::is_directory(c.expectedCache));
        EXPECT_TRUE(stdfs::is_directory(c.expectedLogs));
    }
}

TEST(Paths, WithoutHomeFoldersLieUnderCurrentFolder)
{
    ScopedVariable homeVariable("HOME", std::nullopt);
    ScopedVariable state("XDG_STATE_HOME", std::nullopt);
    test::TempDir dir;
    const auto previous = stdfs::current_path();
    stdfs::current_path(dir.path());
    const auto logs = paths::userLogDir();
    // Restored before the check and before the temporary folder goes out of scope, so later tests
    // do not start in it.
    stdfs::current_path(previous);
    EXPECT_EQ(logs, dir / ".local" / "state" / "Orvane" / "Logs");
}

TEST(Paths, DefaultProjectsDirPrefersDocumentsFolder)
{
    test::TempDir dir;
    ScopedVariable homeVariable("HOME", dir.path().string());
    EXPECT_EQ(paths::defaultProjectsDir(), dir / "Orvane Projects");
    // A plain file named Documents does not count, so the result stays directly under HOME.
    std::ofstream(dir / "Documents") << "not a folder";
    EXPECT_EQ(paths::defaultProjectsDir(), dir / "Orvane Projects");
    stdfs::remove(dir / "Documents");
    stdfs::create_directory(dir / "Documents");
    EXPECT_EQ(paths::defaultProjectsDir(), dir / "Documents" / "Orvane Projects");
    // Asking for the default projects folder just works out the path; unlike the user folders
    // above, it is not created.
    EXPECT_FALSE(stdfs::exists(dir / "Documents" / "Orvane Projects"));
}

} // namespace
} // namespace orvane
