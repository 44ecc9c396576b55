/*
 * Redirects QSettings to a temporary folder for the sandbox's lifetime by changing both Qt's path
 * and XDG_CONFIG_HOME.
 */
#include <orvane/test/SettingsSandbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <orvane/core/Platform.h>
#include <orvane/test/TestApplication.h>

namespace orvane::test {
namespace {

// Qt reads the folder once per process; every change goes through setPath.
void pointSettingsAt(const QString& folder)
{
    // Qt keeps a separate path for each format.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder);
    }
}

QString defaultConfigFolder()
{
    // An empty variable counts as unset.
    if (const auto configHome = platform::environmentVariable("XDG_CONFIG_HOME"); configHome && !configHome->empty()) {
        return QString::fromStdString(*configHome);
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

SettingsSandbox::SettingsSandbox()
    : previousFolder_(defaultConfigFolder()),
      configHome_("XDG_CONFIG_HOME", folder_.path().string())
{
    testApplication();
    pointSettingsAt(QString::fromStdString(folder_.path().string()));
}

SettingsSandbox::~SettingsSandbox()
{
    // Runs before the members are destroyed, so Qt no longer points into the folder when folder_
    // goes.
    pointSettingsAt(previousFolder_);
}

QString SettingsSandbox::fileName() const
{
    return QSettings().fileName();
}

} // namespace orvane::test
