// The content browser's New menu: each entry asks for a name, refuses to overwrite,
// writes its starting file into the current folder and asks the owner to open it.
// New files and folders are made in the current folder opened from the project folder
// without following links, as new entries that never take the place of anything.

#include <orvane/panels/ContentBrowserPanel.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/core/ConfinedFolder.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineFile.h>

#include "AssetTemplates.h"
#include "ContentPaths.h"

namespace orvane::editor {
namespace {

// The trimmed answer with `extension` appended unless it already ends with it
// (case-sensitive); empty when cancelled or blank.
QString promptName(QWidget* parent, const QString& title, const QString& label, const QString& text,
                   const QString& extension)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok).trimmed();
    if (!ok || answer.isEmpty()) {
        return {};
    }
    // "Logic" becomes "Logic.ograph" and "Logic.ograph" stays, but "Logic.OGRAPH" becomes
    // "Logic.OGRAPH.ograph".
    return answer.endsWith(extension) ? answer : answer + extension;
}

QString withExtension(const QString& name, const QString& extension)
{
    return name.endsWith(extension) ? name : name + extension;
}

// A view, not a copy: the byte array must outlive every use of the span.
std::span<const std::byte> bytesOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// True also for a link that leads nowhere, since symlink_status looks at the link itself. A lookup
// that fails for another reason, such as a folder that may not be searched, gives a type other
// than not_found and so counts as existing: in doubt the name is taken.
bool entryExists(const QString& path)
{
    std::error_code ignored;
    return std::filesystem::symlink_status(app::toPath(path), ignored).type() != std::filesystem::file_type::not_found;
}

// Written whole as a new file of its folder or not at all, and never in place of
// anything found at its name (a link or a file made meanwhile included).
bool writeNewFile(const QString& project, const QString& path, const QByteArray& bytes)
{
    // A folder that cannot be opened, a name already taken and a failed write all come back as the
    // same false, which is why the callers' warnings only ask whether the file exists already.
    const Result<fs::ConfinedFolder> folder = content::openProjectFolder(project, QFileInfo(path).path());
    return folder && folder->createFile(QFileInfo(path).fileName().toStdString(), bytesOf(bytes));
}

// For files their own savers write (materials, timelines): the name is reserved with
// an empty new file in the opened folder, which the saver replaces through the
// project writer; the reservation goes again when the saver fails.
bool writeReservedFile(const QString& project, const QString& path, const std::function<bool()>& save)
{
    // The opened folder is kept until the end, so the reservation is made and taken back in the
    // same folder even if its path leads elsewhere by then.
    const Result<fs::ConfinedFolder> folder = content::openProjectFolder(project, QFileInfo(path).path());
    const std::string name = QFileInfo(path).fileName().toStdString();
    // Returning here keeps the saver away from a file that was there before, and means the remove
    // below is reached only for an entry this call made.
    if (!folder || !folder->createFile(name, {})) {
        return false;
    }
    if (!save()) {
        // The outcome is dropped because the caller is told of a failure either way; if the
        // removal fails too, the empty file stays behind.
        static_cast<void>(folder->remove(name));
        return false;
    }
    return true;
}

} // namespace

void ContentBrowserPanel::populateNewMenu(QMenu& menu)
{
    using app::theme::icon;
    // The handler is a member function or a lambda. The panel is the connection's context, so the
    // connection ends with the panel even if the menu lives longer.
    const auto add = [&](const char* iconName, const QString& text, auto handler) {
        connect(menu.addAction(icon(QString::fromLatin1(iconName)), text), &QAction::triggered, this, handler);
    };
    add("folder", tr("Folder…"), &ContentBrowserPanel::newFolder);
    add("scene", tr("Scene…"), &ContentBrowserPanel::newScene);
    add("sphere", tr("Material…"), &ContentBrowserPanel::newMaterial);
    add("animation", tr("Timeline…"), &ContentBrowserPanel::newTimeline);
    add("hierarchy", tr("Visual Script…"), &ContentBrowserPanel::newVisualScript);
    add("code", tr("Lua Script…"), &ContentBrowserPanel::newLuaScript);
    // This entry and the prefab one ask for no name and write nothing: they only emit a request
    // for the panel's owner.
    add("console", tr("C++ Behaviour (advanced)…"), [this] { emit newBehaviourRequested(); });
    add("animation", tr("Animator Controller…"), &ContentBrowserPanel::newAnimatorController);
    // current_ is read when the entry is chosen, not when the menu is filled, so the request names
    // the folder shown at that moment.
    add("entity", tr("Prefab from Selection"), [this] { emit prefabFromSelectionRequested(current_); });
}

void ContentBrowserPanel::newFolder()
{
    const QString name =
        QInputDialog::getText(this, tr("New Folder"), tr("Folder name"), QLineEdit::Normal, tr("New Folder")).trimmed();
    // A cancelled dialog returns a null string, so cancelling and a blank answer both end here
    // without a warning.
    if (name.isEmpty()) {
        return;
    }
    // Made below the current folder opened from the project folder without following
    // links; an entry already there is refused rather than opened.
    const QString folder = QDir(current_).filePath(name);
    // The order matters: a refused name never reaches the disk, and the existence test comes
    // before the open, which with create set would also succeed on a folder that is already there.
    // Only success is kept; the opened folder is closed again at once.
    const bool made = app::isPlainFileName(name) && !entryExists(folder) &&
                      content::openProjectFolder(project_, folder, /*create=*/true);
    if (!made) {
        warn(tr("New Folder"), tr("Could not create the folder (does it exist already?)."));
    }
}

// Unlike the other file entries, this one writes nothing and reserves nothing. It emits a path
// that was free when checked, so the receiver of newSceneRequested must still expect the name to
// be taken by the time it saves.
void ContentBrowserPanel::newScene()
{
    const QString answer =
        QInputDialog::getText(this, tr("New Scene"), tr("Scene name"), QLineEdit::Normal, tr("Level")).trimmed();
    if (answer.isEmpty()) {
        return;
    }
    const QString name = withExtension(answer, QStringLiteral(".oscene"));
    const QString path = QDir(current_).filePath(name);
    if (!app::isPlainFileName(name, QStringLiteral(".oscene"))) {
        warn(tr("New Scene"), tr("Could not create %1 (does it exist already?).").arg(name));
    } else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        warn(tr("New Scene"), tr("%1 already exists.").arg(name));
    } else {
        emit newSceneRequested(path);
    }
}

void ContentBrowserPanel::newMaterial()
{
    const QString name =
        QInputDialog::getText(this, tr("New Material"), tr("Material name"), QLineEdit::Normal, tr("Material"))
            .trimmed();
    // createMaterial checks the name, writes the file and announces it, so only failure is left to
    // handle: an empty path for a name that was not empty. The warning shows the name as typed,
    // without an added extension.
    if (!name.isEmpty() && createMaterial(name).isEmpty()) {
        warn(tr("New Material"), tr("Could not create %1 (does it exist already?).").arg(name));
    }
}

void ContentBrowserPanel::newTimeline()
{
    const QString answer =
        QInputDialog::getText(this, tr("New Timeline"), tr("Timeline name"), QLineEdit::Normal, tr("Cutscene"))
            .trimmed();
    if (answer.isEmpty()) {
        return;
    }
    const QString name = withExtension(answer, QStringLiteral(".otimeline"));
    const QString path = QDir(current_).filePath(name);
    // The name is tested first, so a refused one reserves nothing. The lambda may capture locals
    // by reference because writeReservedFile calls it before returning and does not keep it.
    const bool created =
        app::isPlainFileName(name, QStringLiteral(".otimeline")) && writeReservedFile(project_, path, [&] {
            TimelineAsset timeline;
            timeline.duration = 5.0f;
            return saveTimeline(timeline, app::toPath(project_), app::toPath(path)).has_value();
        });
    if (created) {
        emit openTimelineRequested(path);
    } else {
        warn(tr("New Timeline"), tr("Could not create %1 (does it exist already?).").arg(name));
    }
}

void ContentBrowserPanel::newVisualScript()
{
    const QString name =
        promptName(this, tr("New Visual Script"), tr("Script name"), tr("Logic"), QStringLiteral(".ograph"));
    if (name.isEmpty()) {
        return;
    }
    // The name already ends in ".ograph" here, so the create method adds nothing to it. The create
    // method only writes; opening the result is requested here, once the file exists.
    const QString path = createVisualScript(name);
    if (path.isEmpty()) {
        warn(tr("New Visual Script"), tr("Could not create %1 (does it exist already?).").arg(name));
    } else {
        emit openGraphRequested(path);
    }
}

void ContentBrowserPanel::newLuaScript()
{
    const QString name =
        promptName(this, tr("New Lua Script"), tr("Script name"), tr("Player"), QStringLiteral(".lua"));
    if (name.isEmpty()) {
        return;
    }
    const QString path = createLuaScript(name);
    if (path.isEmpty()) {
        warn(tr("New Lua Script"), tr("Could not create %1 (does it exist already?).").arg(name));
    } else {
        emit openCodeRequested(path);
    }
}

void ContentBrowserPanel::newAnimatorController()
{
    const QString name = promptName(this, tr("New Animator Controller"), tr("Controller name"), tr("Character"),
                                    QStringLiteral(".oanim"));
    if (name.isEmpty()) {
        return;
    }
    const QString path = QDir(current_).filePath(name);
    // The template's temporary byte array lives until the whole condition is evaluated, long
    // enough for the span writeNewFile takes of it.
    if (app::isPlainFileName(name, QStringLiteral(".oanim")) &&
        writeNewFile(project_, path, content::animatorControllerTemplate())) {
        emit openCodeRequested(path);
    } else {
        warn(tr("New Animator Controller"), tr("Could not create %1 (does it exist already?).").arg(name));
    }
}

// Returns the new file's path, or an empty string for any failure, without a warning of its own.
// The name may come with or without ".omat".
QString ContentBrowserPanel::createMaterial(QString name)
{
    if (!app::isPlainFileName(name, QStringLiteral(".omat"))) {
        return {};
    }
    const QString path = QDir(current_).filePath(withExtension(name, QStringLiteral(".omat")));
    if (!writeReservedFile(project_, path, [&] {
            return saveMaterial(MaterialAsset{}, app::toPath(project_), app::toPath(path)).has_value();
        })) {
        return {};
    }
    // Emitted only once the saver has replaced the empty reservation, so a receiver never gets the
    // path of a half-made material.
    emit assetSelected(path);
    return path;
}

QString ContentBrowserPanel::createVisualScript(QString name)
{
    if (!app::isPlainFileName(name, QStringLiteral(".ograph"))) {
        return {};
    }
    const QString path = QDir(current_).filePath(withExtension(name, QStringLiteral(".ograph")));
    return writeNewFile(project_, path, content::visualScriptTemplate()) ? path : QString();
}

QString ContentBrowserPanel::createLuaScript(QString name)
{
    if (!app::isPlainFileName(name, QStringLiteral(".lua"))) {
        return {};
    }
    // Done before the class name and relative path are worked out, so both come from the final
    // file name whether or not the caller gave the extension.
    name = withExtension(name, QStringLiteral(".lua"));
    const QString path = QDir(current_).filePath(name);
    // With the project at "/p" and "/p/Scripts" current, "Player" gives "Scripts/Player.lua",
    // which goes into the script's text along with the class name.
    const QString relative = QDir(project_).relativeFilePath(path);
    const QString text = content::luaBehaviourText(content::luaClassName(name), relative);
    return writeNewFile(project_, path, text.toUtf8()) ? path : QString();
}

} // namespace orvane::editor
