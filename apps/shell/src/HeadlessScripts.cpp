/*
 * Builds a project's game code and steps its scene without a window, each answering with an exit
 * code. The two entry points share no state here except the ScriptBuilder the caller passes to
 * both: the build writes through it, and the simulation asks it where the library lies. A build
 * must therefore come first if the run is to use fresh code. The simulation turns the requested
 * seconds into a whole number of steps, then runs them back to back without pacing them to real
 * time.
 */
#include "HeadlessScripts.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <QString>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/script/ScriptModule.h>

#include "ExitCodes.h"
#include "HeadlessCategory.h"
#include "StandardOutput.h"

namespace orvane::app {
namespace {

constexpr int kScriptBuildTimeoutMs = 600000;
constexpr double kHeadlessFixedStep = 1.0 / 60.0;

// Whole steps that cover `seconds`. A quotient a rounding error above a whole number
// (4.15 s is 249.00000000000003 steps of 1/60 s) counts as that number, not one more.
// The command line caps the seconds, so the count is finite and fits.
std::uint64_t fixedStepsFor(double seconds, double step)
{
    const double steps = seconds / step;
    const double nearest = std::round(steps);
    constexpr double kRelativeTolerance = 1e-9;
    // The slack scales with the count: about 2.5e-7 of a step at 249 steps, and 0 when `nearest`
    // is 0. A tiny positive time thus fails this strict test and is rounded up to one step, not
    // down to none.
    if (std::abs(steps - nearest) <= kRelativeTolerance * nearest) {
        return static_cast<std::uint64_t>(nearest);
    }
    return static_cast<std::uint64_t>(std::ceil(steps));
}

} // namespace

int buildScripts(ScriptBuilder& builder)
{
    QString buildLog;
    const bool built = builder.buildBlocking(&buildLog, kScriptBuildTimeoutMs);
    // CMake's output ends its lines; a refusal is one line without its end.
    std::string text = buildLog.toStdString();
    if (!text.empty() && !text.ends_with('\n')) {
        text += '\n';
    }
    printResult("{}", text);
    if (!built) {
        log::error(kHeadlessCategory, "script build failed");
        return kExitFailure;
    }
    printResult("Scripts built: {}\n", builder.libraryPath().toStdString());
    return kExitSuccess;
}

int simulateScene(double seconds, const Project& project, Scene& scene, const ScriptBuilder& builder)
{
    Simulation simulation(scene, kHeadlessFixedStep);
    simulation.setProjectRoot(project.rootDir());

    std::shared_ptr<ScriptModule> library;
    const std::filesystem::path libraryPath = toPath(builder.libraryPath());
    // Only the file's presence counts, so a library left by an earlier build is used even when
    // this run built nothing. No file is a valid case, but one that fails to load ends the run
    // before any step.
    if (std::filesystem::exists(libraryPath)) {
        auto loaded = ScriptModule::load(libraryPath, toPath(builder.loadDir()));
        if (!loaded) {
            log::error(kHeadlessCategory, "{}", loaded.error().message);
            return kExitFailure;
        }
        library = std::move(*loaded);
    } else {
        log::info(kHeadlessCategory, "no game library at {}: simulating without C++ behaviours", libraryPath.string());
    }
    simulation.setScripts(library, nullptr);

    const std::uint64_t steps = fixedStepsFor(seconds, simulation.fixedStep());
    // Started after the library is loaded, so the time printed covers the steps alone.
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < steps; ++i) {
        simulation.step();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    // The seconds shown are those simulated, not those requested: 0.01 s is 0.6 of a step, runs as
    // one and prints 0.017.
    printResult("Simulated {:.3f} s ({} fixed steps) in {:.2f} ms\n",
                static_cast<double>(steps) * simulation.fixedStep(), steps, elapsed.count());
    return kExitSuccess;
}

} // namespace orvane::app
