#pragma once

// Runs the built programs as child processes, the way a user or a build script
// would: a private home and XDG folders per object, no display, and the output of
// both streams collected.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>
#include <sys/resource.h>

#include <orvane/test/TempDir.h>

namespace orvane::test {

inline constexpr const char* kHubProgram = ORVANE_HUB_PROGRAM;
inline constexpr const char* kEditorProgram = ORVANE_EDITOR_PROGRAM;

struct ProgramResult {
    int exitCode = -1; // -1 when the program crashed or did not finish
    std::string out;
    std::string err;
};

class ProgramRun {
public:
    ProgramRun() : environment_(QProcessEnvironment::systemEnvironment())
    {
        const QString home = QString::fromStdString(home_.path().string());
        environment_.insert("HOME", home);
        environment_.insert("XDG_CONFIG_HOME", home + "/.config");
        environment_.insert("XDG_CACHE_HOME", home + "/.cache");
        environment_.insert("XDG_STATE_HOME", home + "/.local/state");
        environment_.insert("XDG_DATA_HOME", home + "/.local/share");
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ORVANE_SESSION_PASSWORD"}) {
            environment_.remove(name);
        }
    }

    void set(const QString& name, const QString& value) { environment_.insert(name, value); }
    const QProcessEnvironment& environment() const { return environment_; }
    // Files the program writes end at `bytes`, as on a full disk: the program itself
    // must make a write past it fail (EFBIG) instead of ending.
    void limitFileSize(std::uint64_t bytes) { fileSizeLimit_ = bytes; }
    void unset(const QString& name) { environment_.remove(name); }
    // A run that takes longer is ended and reported as not finished (exit code -1).
    void limitTime(std::chrono::milliseconds limit) { timeout_ = limit; }

    // The program's private home; its XDG folders lie below it.
    const std::filesystem::path& home() const { return home_.path(); }
    // A folder for the test's own files (projects, models), removed afterwards.
    const std::filesystem::path& work() const { return work_.path(); }
    std::filesystem::path logFile() const { return home_ / ".local/state/Orvane/Logs/orvane.log"; }

    // Runs in work() unless another working folder is given.
    ProgramResult run(const char* program, const QStringList& args, const std::filesystem::path& workingDir = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.setWorkingDirectory(QString::fromStdString((workingDir.empty() ? work() : workingDir).string()));
        process.setStandardInputFile(QProcess::nullDevice());
        // The program starts with the file-size signal at its default, as from a shell,
        // whatever this test process did with it.
        const rlim_t limit = fileSizeLimit_;
        process.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_DFL);
            if (limit != 0) {
                const rlimit size{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
        });
        process.start(QString::fromUtf8(program), args);
        ProgramResult result;
        if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    ProgramResult editor(const QStringList& args, const std::filesystem::path& workingDir = {}) const
    {
        return run(kEditorProgram, args, workingDir);
    }

private:
    TempDir home_;
    TempDir work_;
    QProcessEnvironment environment_;
    std::uint64_t fileSizeLimit_ = 0;
    std::chrono::milliseconds timeout_{120000};
};

inline QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

inline bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace orvane::test
