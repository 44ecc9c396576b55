/*
 * Prepares the folder that a script build writes into and puts the two generated source files
 * there. The "src" and "bin" folders are opened through ConfinedFolder first, then the whole tree
 * is scanned, and only after that is a generated file written, so a refusal leaves earlier
 * generated files as they were. Failures come back as false, with a translated reason in the
 * caller's optional error string.
 */
#include "scripts/BuildFolder.h"

#include <filesystem>
#include <span>
#include <system_error>

#include <QCoreApplication>
#include <QDir>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/ConfinedFolder.h>

#include "scripts/GeneratedProject.h"

namespace orvane::app::scripts {
namespace {

constexpr const char* kBuildFolder = "Saved/ScriptBuild";
// CMake's trees nest a few folders per source folder; far deeper means a hostile project.
constexpr int kDeepestBuildFolder = 64;

// Free functions have no tr(), so the class's context is named by hand and the texts sit with
// ScriptBuilder's own translations.
QString trBuild(const char* text)
{
    return QCoreApplication::translate("orvane::app::ScriptBuilder", text);
}

void setError(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

// Why the build may not use the folder: the first link below it, an entry nested
// too deeply or a folder that cannot be read, walked without following links; empty
// when there is none.
QString refusalBelow(const std::filesystem::path& folder)
{
    namespace stdfs = std::filesystem;
    std::error_code error;
    stdfs::recursive_directory_iterator it(folder, error);
    // The error code replaces exceptions: a folder that cannot be read ends the loop with `error`
    // set, and the return below turns that into a refusal.
    for (; !error && it != stdfs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink(error)) {
            return trBuild("%1 is a link: the script build writes only inside the project").arg(toQString(it->path()));
        }
        // depth() is 0 for entries directly in `folder`, so an entry at depth 64 passes and one at
        // depth 65 is refused.
        if (it.depth() > kDeepestBuildFolder) {
            return trBuild("%1 is nested too deeply").arg(toQString(it->path()));
        }
    }
    return error ? trBuild("cannot read %1: %2").arg(toQString(folder), QString::fromStdString(error.message()))
                 : QString();
}

bool writeConfined(const orvane::fs::ConfinedFolder& folder, const char* name, const QByteArray& bytes, QString* error)
{
    const auto data = std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // A file that already has these bytes is left untouched, so its modification time does not
    // make CMake configure or compile again.
    if (folder.holds(name, data)) {
        return true;
    }
    const Result<void> written = folder.replaceFile(name, data);
    if (!written) {
        setError(error, QCoreApplication::translate("QObject", "cannot write %1: %2")
                            .arg(toQString(folder.path() / name), QString::fromStdString(written.error().message)));
        return false;
    }
    return true;
}

} // namespace

bool writeGeneratedProject(const QString& projectRoot, QString* error)
{
    const std::filesystem::path root = toPath(projectRoot);
    const std::filesystem::path build(kBuildFolder);
    Result<orvane::fs::ConfinedFolder> src = orvane::fs::ConfinedFolder::open(root, build / "src", /*create=*/true);
    // When "src" fails, "bin" is not tried and only carries the same error; below, `src ? bin :
    // src` therefore picks the one that really failed.
    Result<orvane::fs::ConfinedFolder> bin =
        src ? orvane::fs::ConfinedFolder::open(root, build / "bin", /*create=*/true) : std::unexpected(src.error());
    if (!src || !bin) {
        const std::string reason = (src ? bin : src).error().message;
        setError(error, trBuild("cannot create %1: %2")
                            .arg(QDir(projectRoot).filePath(QString::fromLatin1(kBuildFolder)),
                                 QString::fromStdString(reason)));
        return false;
    }
    if (const QString refusal = refusalBelow(root / build); !refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    return writeConfined(*src, "CMakeLists.txt", cmakeProjectText(), error) &&
           writeConfined(*src, "orvane_module.cpp", entryPointText(), error);
}

} // namespace orvane::app::scripts
