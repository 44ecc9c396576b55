// The registry's view of all editors, the preferred channel, the feed address and
// the command line that opens a project.

#include <orvane/launcher/EditorRegistry.h>

#include <QSettings>

#include "InstalledEditorOrder.h"
#include "ReleaseBuildOptions.h"
#include "installer/InstallRecord.h"

namespace orvane::launcher {
namespace {

const QString kChannelKey = QStringLiteral("hub/channel");

} // namespace

EditorRegistry::EditorRegistry(QString installRoot) : installRoot_(std::move(installRoot)) {}

std::vector<InstalledEditor> EditorRegistry::installed() const
{
    return installedEditors(installRoot_);
}

std::vector<InstalledEditor> EditorRegistry::all() const
{
    std::vector<InstalledEditor> editors = installed();
    std::vector<InstalledEditor> builds = localBuilds();
    editors.insert(editors.end(), std::make_move_iterator(builds.begin()), std::make_move_iterator(builds.end()));
    sortNewestFirst(editors);
    return editors;
}

std::optional<InstalledEditor> EditorRegistry::exactMatch(const QString& version) const
{
    for (InstalledEditor& editor : all()) {
        if (editor.version == version) {
            return std::move(editor);
        }
    }
    return std::nullopt;
}

Channel EditorRegistry::preferredChannel()
{
    return channelFromName(QSettings().value(kChannelKey, QStringLiteral("stable")).toString());
}

void EditorRegistry::setPreferredChannel(Channel channel)
{
    QSettings().setValue(kChannelKey, channelName(channel));
}

QString EditorRegistry::feedUrl()
{
    return QString::fromUtf8(detail::releaseFeedAddress());
}

QStringList EditorRegistry::openProjectArguments(const QString& projectPath)
{
    return {QStringLiteral("--editor"), projectPath};
}

} // namespace orvane::launcher
