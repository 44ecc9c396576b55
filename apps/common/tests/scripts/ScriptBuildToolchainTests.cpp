#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "scripts/FakeCMake.h"

// One build with the real CMake, Ninja and compiler: the Platformer template's game and
// a new behaviour become a game library that the runtime loads.

namespace orvane::app {
namespace {

// The dynamic symbols of a library as `nm -D` lists them: "<type> <name>" per line.
QStringList dynamicSymbols(const QString& library)
{
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", library});
    nm.waitForFinished(30000);
    QStringList symbols;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() >= 3) {
            symbols << fields[1] + " " + fields[2];
        }
    }
    return symbols;
}

TEST(ScriptBuildToolchain, ThePlatformerTemplateBuildsIntoALoadableGameLibrary)
{
    scriptTestApplication();
    test::TempDir project;
    std::filesystem::create_directories(project / "Scripts");
    for (const auto& [name, content] : templateScripts(ProjectTemplate::Platformer)) {
        test::writeFileBytes(project / "Scripts" / name, content);
    }
    ScriptBuilder builder(toQString(project.path()));
    QString error;
    ASSERT_TRUE(builder.createBehaviour("Door", &error)) << error.toStdString();

    QString log;
    ASSERT_TRUE(builder.buildBlocking(&log, 600000)) << log.toStdString();
    ASSERT_EQ(builder.libraryPath(), toQString(project / "Saved/ScriptBuild/bin/game.so"));

    // Only the entry points leave the library, and nothing is GNU_UNIQUE (which would
    // keep an old generation loaded for ever).
    for (const QString& symbol : dynamicSymbols(builder.libraryPath())) {
        SCOPED_TRACE(symbol.toStdString());
        const QString type = symbol.section(' ', 0, 0);
        const QString name = symbol.section(' ', 1);
        EXPECT_NE(type, "u");
        if (type != "A" && !name.startsWith("_") && name != "_edata" && name != "_end") {
            EXPECT_TRUE(name.startsWith("orvane_script_"));
        }
    }
    EXPECT_TRUE(dynamicSymbols(builder.libraryPath()).contains("T orvane_script_create"));

    const auto module = ScriptModule::load(toPath(builder.libraryPath()), toPath(builder.loadDir()));
    ASSERT_TRUE(module.has_value()) << module.error().message;
    // Classes of several sources come in the order their initialisers run.
    std::vector<std::string> names = (*module)->names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Door", "FollowCamera", "Player"}));
}

} // namespace
} // namespace orvane::app
