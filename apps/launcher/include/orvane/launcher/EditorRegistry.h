#pragma once

// Which editors can open a project on this machine: the versions installed under an
// install root, and the local builds the user registered by their executable. It
// also keeps the preferred release channel and knows the release feed's address
// and the command line that opens a project in an editor.
//
// Local builds and the channel live in the application's settings ("hub/localEditors",
// one "<version>|<absolute executable path>" text per build in registration order;
// "hub/channel"), read through a default settings object, so the application's
// organisation and name must be set. Reading never rewrites them: a build whose
// executable went away is left out of the lists but stays stored. Every list is
// newest first; among equal versions installed editors come before local builds.
// Main thread only; addLocalBuild blocks for at most 15 s.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include <orvane/core/Error.h>
#include <orvane/launcher/Channel.h>
#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>
#include <orvane/launcher/InstalledEditor.h>

namespace orvane::launcher {

class ORVANE_LAUNCHER_API EditorRegistry {
public:
    explicit EditorRegistry(QString installRoot);

    // The installed editors of the root, as EditorInstaller::installed() lists them.
    std::vector<InstalledEditor> installed() const;
    // The registered local builds whose version is valid and whose executable is
    // still a regular file.
    std::vector<InstalledEditor> localBuilds() const;
    // installed() and localBuilds() together, newest first.
    std::vector<InstalledEditor> all() const;
    // The first editor of all() with exactly this version.
    std::optional<InstalledEditor> exactMatch(const QString& version) const;

    // Starts the executable directly (no shell) with the one argument "--version",
    // reads its version from what it prints and registers it, replacing an earlier
    // entry of the same absolute path. Errors, with the path as given:
    //   "<path> is not an executable"
    //   "<path> did not answer --version" (not started, or still running after 15 s: killed)
    //   "<path> is not a Orvane editor" (no version banner on its standard output)
    // On an error the stored list is unchanged.
    Result<InstalledEditor> addLocalBuild(const QString& path);
    // Removes every entry whose path is exactly this text.
    void removeLocalBuild(const QString& path);

    // The "hub/channel" setting ("stable" when absent; an unknown text is alpha).
    static Channel preferredChannel();
    static void setPreferredChannel(Channel channel);

    // The release feed's address this build was configured with (ORVANE_RELEASE_FEED);
    // empty when it has none, and callers then skip every feed action.
    static QString feedUrl();

    // "--editor" and the project path: how an editor is started to open a project.
    static QStringList openProjectArguments(const QString& projectPath);

private:
    QString installRoot_;
};

} // namespace orvane::launcher
