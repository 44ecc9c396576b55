/*
 * Builds a playable folder from a platform's runtime and a project. exportGame checks the name,
 * the runtime and the output folder before it writes anything, then copies the runtime into the
 * output and the project into Game below it, and writes a start script last. exportTargets finds
 * the runtimes to choose from, and playerExecutable names the file by which both recognise one.
 * Each copy records the entries it had to leave out in a list of its own, and these lists become
 * one note for the caller at the end.
 */
#include <orvane/appcommon/GameExport.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/DownloadTemporary.h>
#include <orvane/core/Log.h>
#include <orvane/project/Project.h>

#include "CopyTree.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

bool isWindowsPlatform(std::string_view platform)
{
    return platform.size() >= 7 && platform.starts_with("windows");
}

// True when `inner` is `outer` or lies below it, compared by whole components, so
// "/a/Game2" is not inside "/a/Game".
bool isSameOrInside(const fs::path& inner, const fs::path& outer)
{
    // Walks both paths in step and compares only their text, so the caller has to resolve links
    // and ".." first. Equal paths run out together and count as inside; an inner path that ends
    // early does not.
    auto innerPart = inner.begin();
    for (const fs::path& outerPart : outer) {
        if (outerPart.empty()) {
            continue; // a trailing separator
        }
        if (innerPart == inner.end() || *innerPart != outerPart) {
            return false;
        }
        ++innerPart;
    }
    return true;
}

// Leaves out Saved, .git and the descriptor's lock file at the top, in Scripts
// everything but folders and Lua files, and anywhere the files a session's download
// left unfinished. Only the first component counts for the folders: deeper "Saved"
// folders are content.
bool leftOutOfGame(const fs::path& projectRoot, const fs::path& relative)
{
    // `relative` must not be empty, as its first component is read unchecked.
    const fs::path first = *relative.begin();
    if (first == "Saved" || first == ".git" || orvane::Project::isDescriptorLockFile(projectRoot, relative) ||
        orvane::fs::isDownloadTemporary(relative.filename().string())) {
        return true;
    }
    // The status is that of the entry itself, so a link in Scripts is judged by its extension even
    // when it points to a folder. An entry whose status cannot be read counts as no folder.
    std::error_code error;
    const bool folder = fs::is_directory(fs::symlink_status(projectRoot / relative, error));
    return first == "Scripts" && !folder && relative.extension() != ".lua";
}

bool hasCppSources(const fs::path& scripts)
{
    // A missing Scripts folder sets the error in the constructor, so the loop never starts and the
    // answer is false; an error during the walk ends it the same way.
    std::error_code error;
    fs::recursive_directory_iterator walk(scripts, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path extension = walk->path().extension();
        if (extension == ".cpp" || extension == ".cc" || extension == ".cxx") {
            return true;
        }
    }
    return false;
}

// Every text is fixed but the game's name, which has passed the project-name rule
// (letters, digits, spaces, '-', '_'), so it cannot end the comment line it is in.
std::string startScript(const std::string& name, bool windows)
{
    if (windows) {
        // %~dp0 ends with a backslash, so bin and Game follow it directly. The empty quotes are
        // the window title, as start takes its first quoted argument for one.
        return "@echo off\r\n"
               "start \"\" \"%~dp0bin\\orvane-editor.exe\" --project \"%~dp0Game\" --play %*\r\n";
    }
    // readlink -f finds the export even when the script is started through a link. The chmod
    // restores execute bits lost on the way, for example in an archive, and exec puts the game in
    // the shell's place, so its exit code reaches whoever started the script.
    return "#!/bin/sh\n"
           "# Starts " +
           name +
           " (made with the Orvane engine).\n"
           "HERE=\"$(dirname \"$(readlink -f \"$0\")\")\"\n"
           "[ -x \"$HERE/bin/orvane-editor\" ] || chmod +x \"$HERE/bin/orvane-editor\" \"$0\" 2>/dev/null\n"
           "exec \"$HERE/bin/orvane-editor\" --project \"$HERE/Game\" --play \"$@\"\n";
}

Result<void> writeStartScript(const fs::path& script, const std::string& text, bool windows)
{
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the last buffered bytes, so a full disk shows in the check below instead
        // of going unnoticed in the destructor.
        out.close();
        if (!out) {
            return makeError("cannot write {}", script.string());
        }
    }
    if (!windows) {
        std::error_code error;
        fs::permissions(script,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        error);
        if (error) {
            return makeError("cannot write {}", script.string());
        }
    }
    return {};
}

// Entries a copy left out, named by their place in the export.
struct LeftOutOfExport {
    fs::path folder; // in the export
    std::vector<LeftOutEntry> entries;
};

// The note that names what the export left out and why; a project from elsewhere may
// hold thousands of such entries, so the note names the first ones (the log has each).
std::string leftOutNote(const std::vector<LeftOutOfExport>& copies)
{
    constexpr std::size_t kNamed = 50;
    std::vector<std::pair<std::string, std::string>> lines;
    for (const LeftOutOfExport& copy : copies) {
        for (const LeftOutEntry& entry : copy.entries) {
            lines.emplace_back((copy.folder / entry.relative).generic_string(), entry.kind);
        }
    }
    // Sorted before the cut, so the note does not depend on the order in which the folders were
    // walked.
    std::sort(lines.begin(), lines.end());
    std::string note = "Left out of the export, as only files, folders and links are copied:";
    for (std::size_t i = 0; i < std::min(lines.size(), kNamed); ++i) {
        note += fmt::format("\n\u2022 {}: {}", lines[i].first, lines[i].second);
    }
    // With 53 entries, 50 are named and this line counts the other 3.
    if (lines.size() > kNamed) {
        note += fmt::format("\n\u2022 \u2026 and {} more, each named in the log.", lines.size() - kNamed);
    }
    return note;
}

void warnAbout(const GameExport& request, std::string text)
{
    log::warn("Export", "{}", text);
    if (request.warnings != nullptr) {
        request.warnings->push_back(std::move(text));
    }
}

} // namespace

std::string hostPlatform()
{
    return "linux-x64";
}

fs::path playerExecutable(std::string_view platform)
{
    return fs::path("bin") / (isWindowsPlatform(platform) ? "orvane-editor.exe" : "orvane-editor");
}

std::vector<ExportTarget> exportTargets(const fs::path& editorRoot)
{
    // Without a root, the folder above the running program's own is taken: for /opt/editor/bin
    // that is /opt/editor.
    const fs::path root =
        editorRoot.empty() ? toPath(QCoreApplication::applicationDirPath()).parent_path() : editorRoot;
    std::vector<ExportTarget> targets{{hostPlatform(), root}};
    std::error_code error;
    fs::directory_iterator listing(root / "platforms", error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        std::string platform = listing->path().filename().string();
        std::error_code typeError;
        // A folder named like the host is skipped, so the host is listed once; one without the
        // player executable is not offered as a target.
        if (platform == hostPlatform() ||
            !fs::is_regular_file(listing->path() / playerExecutable(platform), typeError)) {
            continue;
        }
        targets.push_back({std::move(platform), listing->path()});
    }
    // Starts after the first entry so the host stays in front; the list holds at least that one.
    std::sort(targets.begin() + 1, targets.end(),
              [](const ExportTarget& a, const ExportTarget& b) { return a.platform < b.platform; });
    return targets;
}

Result<fs::path> exportGame(const GameExport& request)
{
    const std::string platform = request.platform.empty() ? hostPlatform() : request.platform;
    const bool hostExport = platform == hostPlatform();
    const bool windows = isWindowsPlatform(platform);
    // The name becomes part of the script's text or file name, so it is checked before either is
    // made.
    if (!orvane::Project::isValidName(request.name)) {
        return makeError("invalid game name '{}'", request.name);
    }

    fs::path runtime = request.runtimeDir;
    if (runtime.empty()) {
        for (const ExportTarget& target : exportTargets({})) {
            if (target.platform == platform) {
                runtime = target.runtimeDir;
                break;
            }
        }
        if (runtime.empty()) {
            return makeError(
                "this editor cannot export for {}: add its build support to the editor in the Orvane Hub (Editors)",
                platform);
        }
    }
    std::error_code error;
    if (!fs::is_regular_file(runtime / playerExecutable(platform), error)) {
        return makeError("no {} runtime at {}", platform, runtime.string());
    }
    // symlink_status makes a dangling link count as existing, so it is refused as not being a
    // folder. A path that does not exist passes.
    if (fs::exists(fs::symlink_status(request.outputDir, error)) &&
        (!fs::is_directory(request.outputDir, error) || !fs::is_empty(request.outputDir, error) || error)) {
        return makeError("{} is not empty: choose an empty or new folder", request.outputDir.string());
    }
    // Resolved as far as the path exists, since the output may be new, so that the comparison sees
    // through links and "..". An output inside the project would be walked by the very copy that
    // is filling it.
    const fs::path output = fs::weakly_canonical(fs::absolute(request.outputDir, error), error);
    const fs::path project = fs::weakly_canonical(fs::absolute(request.project, error), error);
    if (error || isSameOrInside(output, project)) {
        return makeError("export into a folder outside the project");
    }

    std::vector<LeftOutOfExport> leftOut;
    const auto copy = [&leftOut, &output](const fs::path& from, const fs::path& into, const CopyFilter& filter) {
        // Added before the copy starts, so back() is this copy's own list. The pointer serves this
        // one call, so a later push_back may move the lists.
        leftOut.push_back({into, {}});
        return copyTree(from, output / into, filter, &leftOut.back().entries);
    };
    for (const char* folder : {"bin", "lib", "plugins"}) {
        if (fs::is_directory(runtime / folder, error)) {
            if (auto copied = copy(runtime / folder, folder, {}); !copied) {
                return std::unexpected(copied.error());
            }
        }
    }
    for (const char* file : {"LICENSE", "THIRD_PARTY.md", "LICENSE-DejaVu.txt"}) {
        if (fs::is_regular_file(runtime / file, error)) {
            std::error_code ignored; // a missing licence copy does not stop the game
            fs::copy_file(runtime / file, output / file, fs::copy_options::skip_existing, ignored);
        }
    }
    const auto gameFilter = [&project](const fs::path& relative) { return leftOutOfGame(project, relative); };
    if (auto copied = copy(project, "Game", gameFilter); !copied) {
        return std::unexpected(copied.error());
    }

    if (!hostExport && hasCppSources(project / "Scripts")) {
        warnAbout(request, fmt::format("C++ behaviours are not included: they are compiled for {}, not {}. Lua and "
                                       "visual scripts work; to ship C++ behaviours, export from an editor on {}.",
                                       hostPlatform(), platform, platform));
    }
    // The project copy left out Saved, so the built behaviours are added here, after it.
    if (hostExport) {
        // Only a real folder of the project: a link there could ship files from anywhere.
        const fs::path library = project / "Saved" / "ScriptBuild" / "bin";
        // Two checks work together: the resolved path catches a link higher up, such as Saved
        // pointing to another disk, and symlink_status catches a link at bin itself.
        const fs::path resolved = fs::weakly_canonical(library, error);
        if (!error && fs::is_directory(fs::symlink_status(library, error)) && isSameOrInside(resolved, project)) {
            if (auto copied = copy(library, fs::path("Game") / "Saved" / "ScriptBuild" / "bin", {}); !copied) {
                return std::unexpected(copied.error());
            }
        }
    }
    // Each entry is in the log already.
    if (request.warnings != nullptr &&
        std::any_of(leftOut.begin(), leftOut.end(), [](const LeftOutOfExport& c) { return !c.entries.empty(); })) {
        request.warnings->push_back(leftOutNote(leftOut));
    }

    // A game named "My Game" gets "My Game.bat" for Windows and run.sh elsewhere.
    const fs::path script = output / (windows ? request.name + ".bat" : std::string("run.sh"));
    if (auto written = writeStartScript(script, startScript(request.name, windows), windows); !written) {
        return std::unexpected(written.error());
    }
    log::info("Export", "exported '{}' for {} to {}", request.name, platform, request.outputDir.string());
    return script;
}

} // namespace orvane::app
