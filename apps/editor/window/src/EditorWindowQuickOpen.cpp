/*
 * Gathers the entities of the shown scene and the project's files into one list for the quick-open
 * dialog, and separately opens the project's input settings as text. Entities are collected first,
 * so in a huge scene they use up the shared limit before files get a place. Each item carries a
 * closure that does the opening, and these outlive the gathering, so they hold ids and paths by
 * value. Scene files lead to openScene(), text files to openCode(), and other files to the content
 * browser and inspector.
 */
#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorWindow.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <QHash>
#include <QIcon>
#include <QMessageBox>

#include <nlohmann/json.hpp>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/runtime/InputActions.h>
#include <orvane/scene/Scene.h>

#include "PanelTable.h"

namespace orvane::editor {

namespace {

// Entities and files together; a bigger project lists its first files only.
constexpr std::size_t kQuickOpenLimit = 20000;
// Gap between the window's top edge and the dialog, in the window's own coordinates.
constexpr int kQuickOpenTop = 80;

// Expects a lower-case suffix without its dot, since the comparison is case-sensitive: "cpp"
// matches, "CPP" and an empty suffix do not.
bool opensInCodeEditor(const QString& suffix)
{
    static const QStringList textSuffixes = {QStringLiteral("cpp"),  QStringLiteral("hpp"), QStringLiteral("h"),
                                             QStringLiteral("json"), QStringLiteral("md"),  QStringLiteral("txt")};
    return textSuffixes.contains(suffix);
}

} // namespace

QuickOpenDialog* EditorWindow::showQuickOpen()
{
    std::vector<QuickOpenDialog::Item> items;
    const QString entityKind = tr("Entity");

    // Entities of the shown scene (the running copy during play), parents before children.
    if (const Scene* scene = context_.scene()) {
        // A handful of pictures shared by every entity: each made once, not per entity.
        QHash<QString, QIcon> icons;
        // A stack filled in reverse, so that popping from the back gives scene order. Roots A and
        // B are stored as B, A; A comes off first and its children C and D go on as D, C, which
        // lists A, C, D, B.
        std::vector<Entity> pending(scene->roots().rbegin(), scene->roots().rend());
        while (!pending.empty() && items.size() < kQuickOpenLimit) {
            const Entity entity = pending.back();
            pending.pop_back();
            const Uuid id = scene->uuidOf(entity);
            const QString iconName = entityIconName(*scene, entity);
            auto icon = icons.find(iconName);
            if (icon == icons.end()) {
                icon = icons.insert(iconName, entityIcon(*scene, entity));
            }
            // The closure keeps the id, not the entity, because play may start or stop before it
            // runs and the shown scene may then be another one. An id no longer found there is not
            // framed.
            items.push_back({QString::fromStdString(displayText(scene->nameOf(entity))), entityKind, *icon, [this, id] {
                                 context_.select(id);
                                 if (const Scene* shown = context_.scene()) {
                                     if (const Entity found = shown->findByUuid(id); !isNull(found)) {
                                         viewportClient_->frameEntity(found);
                                     }
                                 }
                             }});
            const auto& children = scene->childrenOf(entity);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }

    // Files of the project, without "Saved" at the top and anything whose name starts
    // with a dot. Links to folders are listed neither as files nor walked into.
    namespace stdfs = std::filesystem;
    const stdfs::path& root = project_.rootDir();
    const std::size_t rootLength = root.native().size() + (root.native().ends_with('/') ? 0 : 1);
    std::error_code error;
    // With an error code neither the constructor nor increment() throws: a failure ends the loop
    // and the dialog shows what was gathered until then.
    stdfs::recursive_directory_iterator walk(root, stdfs::directory_options::skip_permission_denied, error);
    for (; !error && walk != stdfs::recursive_directory_iterator() && items.size() < kQuickOpenLimit;
         walk.increment(error)) {
        const stdfs::directory_entry& entry = *walk;
        const std::string& native = entry.path().native();
        const std::string_view name = std::string_view(native).substr(native.rfind('/') + 1);
        // Kept apart from `error`, which the loop tests: an entry whose type cannot be read is
        // skipped without ending the walk.
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            if (name.starts_with('.') || (walk.depth() == 0 && name == "Saved")) {
                // Cancels only the descent into this folder; its siblings are still visited. Depth
                // 0 means directly under the root, so a folder such as "Assets/Saved" is walked.
                walk.disable_recursion_pending();
            }
            continue;
        }
        if (name.starts_with('.') || !entry.is_regular_file(typeError)) {
            continue;
        }
        const QString path = QString::fromStdString(native);
        const QString label = path.mid(qsizetype(rootLength));
        const qsizetype dot = label.lastIndexOf(QLatin1Char('.'));
        // A dot counts only after the last slash: "v1.2/notes" has its dot at 2 and its slash at
        // 4, so the suffix is empty. With neither present both searches give -1, which also leaves
        // it empty.
        const QString suffix = dot > label.lastIndexOf(QLatin1Char('/')) ? label.mid(dot + 1) : QString();
        const QString lower = suffix.toLower();
        QuickOpenDialog::Item item{label, suffix.toUpper(), {}, {}};
        if (lower == QLatin1String("oscene")) {
            item.detail = tr("Scene");
            item.open = [this, path] { openScene(path, true); };
        } else if (opensInCodeEditor(lower)) {
            item.open = [this, path] { openCode(path, 0); };
        } else {
            item.open = [this, path] {
                panels_->content->navigate(path.left(path.lastIndexOf(QLatin1Char('/'))));
                panels_->inspector->showAsset(path);
            };
        }
        items.push_back(std::move(item));
    }

    auto* dialog = new QuickOpenDialog(std::move(items), this);
    // The dialog deletes itself when closed, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is placed in screen coordinates, hence the mapping. Its minimum width stands for
    // its width: a window 1200 wide and a minimum of 600 put it 300 from the left edge.
    dialog->move(mapToGlobal(QPoint((width() - dialog->minimumWidth()) / 2, kQuickOpenTop)));
    dialog->show();
    return dialog;
}

void EditorWindow::openInputSettings()
{
    const std::filesystem::path file = project_.rootDir() / "Config" / "Input.json";
    std::error_code error;
    // Looks at the link itself, not its target: a link that leads nowhere counts as existing, so
    // no defaults are written through it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        // The defaults belong to the project: never written through a linked folder.
        if (!staysInside(file.parent_path(), project_.rootDir())) {
            app::showPlainMessage(this, QMessageBox::Critical, tr("Input Settings"),
                                  tr("%1 leads outside the project.").arg(app::toQString(file.parent_path())));
            return;
        }
        const std::string text = InputActions::defaults().toJson().dump(2) + "\n";
        // A failed write ends here, so the code editor is not asked for a file that was never
        // made.
        if (auto written = fs::writeProjectFile(project_.rootDir(), file, text); !written) {
            app::showPlainMessage(this, QMessageBox::Critical, tr("Input Settings"),
                                  QString::fromStdString(written.error().message));
            return;
        }
    }
    openCode(app::toQString(file), 0);
}

} // namespace orvane::editor
