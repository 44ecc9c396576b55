/*
 * Runs CMake as a child process to configure and then compile the project's scripts into a
 * loadable library, and can repeat that when sources change. build() checks what it needs and
 * queues two steps; runNext() starts one process per step, and its handlers lead on to the next
 * step or to finish(), which emits buildFinished. process_ marks a running step: a build() call in
 * that time only sets rebuildPending_, which finish() turns into a new build. While watching, file
 * events restart a debounce timer, whose timeout builds only if the source stamps differ from the
 * last build's.
 */
#include <orvane/appcommon/ScriptBuilder.h>

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <orvane/appcommon/PathText.h>
#include <orvane/core/Log.h>

namespace orvane::app {
namespace {

constexpr const char* kScriptCategory = "Script";
constexpr int kDebounceMs = 400;
constexpr int kKillWaitMs = 3000;
// Passed both as CMAKE_BUILD_TYPE when configuring and as --config when building:
// single-configuration generators such as Ninja read the first, multi-configuration ones such as
// Visual Studio the second.
constexpr const char* kBuildConfiguration = "RelWithDebInfo";

// Whoever runs CMake may run code of the project (its CMake files, its compiler
// plugins): it never sees the session password. Compiler messages stay in English,
// the only language the code editor reads diagnostics in; the other locale
// categories stay as the user has them.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ORVANE_SESSION_PASSWORD"));
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        // LC_ALL outranks LC_MESSAGES: it becomes the default of every category instead.
        environment.remove(QStringLiteral("LC_ALL"));
        // The single LC_ values had no effect under LC_ALL but would outrank LANG, so they go too.
        // LC_ALL=de_DE.UTF-8 thus ends as LANG=de_DE.UTF-8 with LC_MESSAGES=C.UTF-8. keys()
        // returns a copy, which makes removing inside the loop possible.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("LC_"))) {
                environment.remove(name);
            }
        }
        environment.insert(QStringLiteral("LANG"), all);
    }
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C.UTF-8"));
    // GNU gettext prefers LANGUAGE to LC_MESSAGES, so leaving it set could bring translated
    // messages back.
    environment.remove(QStringLiteral("LANGUAGE"));
    return environment;
}

} // namespace

ScriptBuilder::ScriptBuilder(QString projectRoot, QObject* parent)
    : QObject(parent),
      projectRoot_(std::move(projectRoot))
{
    debounceTimer_.setSingleShot(true);
    debounceTimer_.setInterval(kDebounceMs);
    connect(&debounceTimer_, &QTimer::timeout, this, &ScriptBuilder::sourcesSettled);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { sourcesChanged(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { sourcesChanged(); });
}

ScriptBuilder::~ScriptBuilder()
{
    if (process_ != nullptr) {
        // Nothing is reported for a build that the builder's end cut short.
        QObject::disconnect(process_, nullptr, this, nullptr);
        process_->kill();
        // waitForFinished() can itself emit finished(); with the handlers disconnected above, that
        // cannot start the next step on a builder being destroyed. The process object is a child
        // of this one and is deleted with it.
        process_->waitForFinished(kKillWaitMs);
    }
}

QString ScriptBuilder::scriptsDir() const
{
    return QDir(projectRoot_).filePath(QStringLiteral("Scripts"));
}

QString ScriptBuilder::buildDir() const
{
    return QDir(projectRoot_).filePath(QStringLiteral("Saved/ScriptBuild"));
}

QString ScriptBuilder::libraryPath() const
{
    // What the generated project's MODULE target "game" is called on this platform.
    return QDir(buildDir()).filePath(QStringLiteral("bin/game.so"));
}

QString ScriptBuilder::loadDir() const
{
    return QDir(buildDir()).filePath(QStringLiteral("loaded"));
}

bool ScriptBuilder::busy() const
{
    return process_ != nullptr;
}

// Headers alone do not count: without a .cpp there is nothing to compile, although sourceStamps()
// does track headers.
bool ScriptBuilder::hasScripts() const
{
    QDirIterator sources(scriptsDir(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    return sources.hasNext();
}

void ScriptBuilder::build()
{
    // However many calls arrive during a running step, they collapse into one further build.
    if (process_ != nullptr) {
        rebuildPending_ = true;
        return;
    }
    buildLog_.clear();
    // Taken before anything is compiled, so a file saved while the compiler runs differs from this
    // snapshot and sourcesSettled() asks for another build. It is taken for failing builds too, so
    // the watcher does not retry one until a source changes.
    builtSources_ = sourceStamps();
    emit buildStarted();
    // The checks from here on fail before any process exists, so buildFinished is then emitted
    // before build() returns; buildBlocking() relies on its `finished` flag for that case.
    if (!hasScripts()) {
        buildLog_ = tr("No scripts: add .cpp files to %1.").arg(QDir::toNativeSeparators(scriptsDir()));
        finish(false);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty()) {
        buildLog_ = tr("CMake was not found. Install CMake and a C++20 compiler (GCC, Clang or Visual Studio) to "
                       "build scripts.");
        finish(false);
        return;
    }
    QString error;
    if (!prepareSources(&error)) {
        buildLog_ = error;
        finish(false);
        return;
    }
    pendingSteps_ = {QStringLiteral("configure"), QStringLiteral("build")};
    log::info(kScriptCategory, "building scripts in {}", scriptsDir().toStdString());
    runNext();
}

QStringList ScriptBuilder::configureArguments() const
{
    const QDir build(buildDir());
    QStringList arguments = {
        QStringLiteral("-S"),
        build.filePath(QStringLiteral("src")),
        QStringLiteral("-B"),
        build.filePath(QStringLiteral("obj")),
        QStringLiteral("-DCMAKE_BUILD_TYPE=%1").arg(QLatin1String(kBuildConfiguration)),
        QStringLiteral("-DORVANE_SCRIPTS_DIR=") + QFileInfo(scriptsDir()).absoluteFilePath(),
        QStringLiteral("-DORVANE_SDK_INCLUDE_DIR=") + sdkIncludeDir(),
        QStringLiteral("-DORVANE_OUTPUT_DIR=") + QFileInfo(build.filePath(QStringLiteral("bin"))).absoluteFilePath(),
    };
    // The first configure of a tree picks Ninja when it is there; later ones keep the
    // tree's generator (CMake refuses to change it).
    if (!QFileInfo::exists(build.filePath(QStringLiteral("obj/CMakeCache.txt"))) &&
        !QStandardPaths::findExecutable(QStringLiteral("ninja")).isEmpty()) {
        arguments << QStringLiteral("-G") << QStringLiteral("Ninja");
    }
    return arguments;
}

void ScriptBuilder::runNext()
{
    // Failed steps go straight to finish(false), so an empty queue here means that both steps
    // succeeded.
    if (pendingSteps_.isEmpty()) {
        finish(true);
        return;
    }
    const QString step = pendingSteps_.takeFirst();
    const QStringList arguments =
        step == QLatin1String("configure")
            ? configureArguments()
            : QStringList{QStringLiteral("--build"), QDir(buildDir()).filePath(QStringLiteral("obj")),
                          QStringLiteral("--config"), QLatin1String(kBuildConfiguration)};

    auto* process = new QProcess(this);
    process_ = process;
    // Compilers report errors on standard error; merged, they reach appendOutput(), which reads
    // only standard output, in their place among the other lines.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProcessEnvironment(childEnvironment());
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { appendOutput(); });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        // The order matters: appendOutput() reads the last output through process_, so it runs
        // before the pointer is cleared. The pointer is cleared before runNext() or finish(), so
        // that the next step can set its own and listeners see busy() as false. deleteLater() is
        // needed because the process is still emitting this signal.
        appendOutput();
        process->deleteLater();
        process_ = nullptr;
        if (exitCode == 0 && status == QProcess::NormalExit) {
            runNext();
        } else {
            finish(false);
        }
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Crashes and the like end in finished(); only a child that never ran ends here.
        if (error != QProcess::FailedToStart || process_ != process) {
            return;
        }
        buildLog_ += tr("cannot start cmake: %1").arg(process->errorString());
        process->deleteLater();
        process_ = nullptr;
        finish(false);
    });
    process->start(QStandardPaths::findExecutable(QStringLiteral("cmake")), arguments, QIODevice::ReadWrite);
}

void ScriptBuilder::appendOutput()
{
    if (process_ != nullptr) {
        buildLog_ += QString::fromLocal8Bit(process_->readAllStandardOutput());
    }
}

void ScriptBuilder::finish(bool ok)
{
    // After a failed configure the "build" step is still queued and must not run.
    pendingSteps_.clear();
    if (ok) {
        log::info(kScriptCategory, "scripts built: {}", libraryPath().toStdString());
    }
    emit buildFinished(ok, buildLog_);
    if (rebuildPending_) {
        rebuildPending_ = false;
        // Started from the event loop, so the new build begins after the buildFinished listeners
        // have returned instead of nesting inside their call.
        QTimer::singleShot(0, this, &ScriptBuilder::build);
    }
}

bool ScriptBuilder::buildBlocking(QString* log, int timeoutMs)
{
    QEventLoop loop;
    bool succeeded = false;
    bool finished = false;
    const QMetaObject::Connection connection =
        connect(this, &ScriptBuilder::buildFinished, &loop, [&](bool ok, const QString& text) {
            succeeded = ok;
            finished = true;
            if (log != nullptr) {
                *log = text;
            }
            loop.quit();
        });
    // The timeout ends only the wait: the child process is not killed, and its build still reports
    // through buildFinished later.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    build();
    // quit() has no effect on a loop that is not running yet, so after a build that ended inside
    // build(), exec() would sit until the timeout.
    if (!finished) {
        loop.exec();
    }
    disconnect(connection);
    if (!finished && log != nullptr) {
        *log = tr("script build timed out");
    }
    return succeeded && finished;
}

void ScriptBuilder::setWatching(bool on)
{
    watching_ = on;
    if (on) {
        // QFileSystemWatcher can only watch paths that exist.
        QDir().mkpath(scriptsDir());
        rewatch();
        return;
    }
    // removePaths() warns when it is given an empty list, hence the checks here and the one before
    // addPaths() in rewatch().
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!watcher_.directories().isEmpty()) {
        watcher_.removePaths(watcher_.directories());
    }
}

// Adds what is not watched yet. It runs on each change because new files must be picked up, and
// because the watcher drops a file that is removed or renamed, which is how many editors save.
void ScriptBuilder::rewatch()
{
    if (!watching_) {
        return;
    }
    QStringList candidates = {scriptsDir()};
    QDirIterator entries(scriptsDir(), {QStringLiteral("*.cpp"), QStringLiteral("*.hpp"), QStringLiteral("*.h")},
                         QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        candidates << entries.next();
    }
    const QStringList files = watcher_.files();
    const QStringList folders = watcher_.directories();
    QStringList added;
    for (const QString& path : candidates) {
        if (!files.contains(path) && !folders.contains(path)) {
            added << path;
        }
    }
    if (!added.isEmpty()) {
        watcher_.addPaths(added);
    }
}

void ScriptBuilder::sourcesChanged()
{
    rewatch();
    // start() restarts a running timer, so the wait counts from the last event: changes at 0, 100
    // and 300 ms lead to one timeout at 700 ms.
    debounceTimer_.start();
}

void ScriptBuilder::sourcesSettled()
{
    // A change event need not concern a source: another kind of file created in the folder also
    // raises one, and the stamps then still match.
    if (sourceStamps() == builtSources_) {
        return;
    }
    build();
}

std::vector<std::pair<QString, orvane::fs::FileStamp>> ScriptBuilder::sourceStamps() const
{
    std::vector<std::pair<QString, orvane::fs::FileStamp>> stamps;
    QDirIterator sources(scriptsDir(), {QStringLiteral("*.cpp"), QStringLiteral("*.hpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        stamps.emplace_back(path, orvane::fs::stampOf(toPath(path)));
    }
    // QDirIterator promises no order, and sourcesSettled() compares the lists element by element;
    // sorting by path keeps an unchanged folder equal to its snapshot. Added, removed and renamed
    // files change the list as well.
    std::sort(stamps.begin(), stamps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return stamps;
}

} // namespace orvane::app
