#pragma once

// Builds a project's C++ behaviours (the .cpp files under its "Scripts" folder) into
// its game library with CMake. Every build writes a small CMake project of its own
// under "Saved/ScriptBuild/src" (only what changed, so unchanged projects stay
// incremental), then runs CMake twice as a child process: configure into "obj", then
// build into "bin". buildStarted() comes first; buildFinished() carries the outcome and
// the whole output. A build asked for while one runs is remembered: however many
// such calls come, exactly one more build follows. With watching on, a change to the
// sources leads to one build 400 ms after the last change, unless the build started
// last (running or done) already saw the sources as they are then: a file written
// just before an explicit build is built once, not twice.
//
// Refusals (no sources, no "cmake" on the search path, no SDK headers, the project
// cannot be written) end the build at once with buildFinished(false, text); they
// start no child. A failure's text is the listeners' to report (the builder logs
// only that a build starts and that it succeeded), so it reaches the log once. The child gets this process's environment without the session
// password, and with compiler messages in English (LC_MESSAGES=C.UTF-8, no LANGUAGE). Destroying the builder kills a running child (waiting up to 3 s) and
// emits nothing.
//
// The built library is libraryPath(); the runtime loads copies of it in loadDir().
// Lives on the thread that owns it (the main thread) and is driven by its event loop.

#include <utility>
#include <vector>

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <orvane/appcommon/Export.h>
#include <orvane/core/FileStamp.h>

class QProcess;

namespace orvane::app {

class ORVANE_APPCOMMON_API ScriptBuilder : public QObject {
    Q_OBJECT

public:
    // Watching is off and nothing is built yet.
    explicit ScriptBuilder(QString projectRoot, QObject* parent = nullptr);
    ~ScriptBuilder() override;

    // Starts a build and returns at once.
    void build();
    // Runs a build and waits for it in a local event loop, at most `timeoutMs`. True
    // when it finished and succeeded; `log` gets its output, a refusal's text or
    // "script build timed out" (the build then goes on and still reports). Called
    // while a build runs, it reports that build and one more follows.
    bool buildBlocking(QString* log, int timeoutMs);
    bool busy() const;
    // Whether "Scripts" or a folder below it holds a .cpp file.
    bool hasScripts() const;
    void setWatching(bool on);

    QString scriptsDir() const; // <project>/Scripts
    QString buildDir() const; // <project>/Saved/ScriptBuild
    QString libraryPath() const; // <build>/bin/game.so
    QString loadDir() const; // <build>/loaded

    // Writes Scripts/<className>.cpp from the behaviour template as a new file in the
    // Scripts folder opened from the project root without following links; never
    // replaces anything, a link included. False with the reason in `error` (when
    // given) for a name that is not a C++ class name (or is a keyword), a Scripts
    // folder that is a link, an existing entry or a write failure. Starts no build.
    bool createBehaviour(const QString& className, QString* error);

    // The folder that holds "orvane/Script.hpp": beside the running program
    // ("../include", then "include"), else the SDK of the source tree this program
    // was built from; empty when none holds it.
    static QString sdkIncludeDir();

signals:
    void buildStarted();
    void buildFinished(bool ok, const QString& log);

private:
    QStringList configureArguments() const;
    void runNext();
    void finish(bool ok);
    void rewatch();
    void sourcesChanged();
    // The watcher's build, once changes settled: skipped when nothing the last build
    // started with has changed since.
    void sourcesSettled();
    // Every .cpp, .hpp and .h file below the scripts folder with its stamp, by path.
    std::vector<std::pair<QString, orvane::fs::FileStamp>> sourceStamps() const;
    void appendOutput();
    bool prepareSources(QString* error);

    QString projectRoot_;
    QFileSystemWatcher watcher_;
    QTimer debounceTimer_;
    bool watching_ = false;
    bool rebuildPending_ = false;
    QProcess* process_ = nullptr;
    QStringList pendingSteps_;
    QString buildLog_;
    std::vector<std::pair<QString, orvane::fs::FileStamp>> builtSources_; // as the last build started
};

} // namespace orvane::app
