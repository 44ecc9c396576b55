#pragma once

// What every collaboration test that touches settings or widgets runs in: one
// QApplication for the process (organisation and application "Orvane", as the shell
// sets them), and per test a fresh home and configuration folder, so the Qt settings
// start empty and no test sees another's.

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane::collab::test {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "orvane_collab_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// "10.0.0.1:7777" … "10.0.0.<count>:7777", as formatted addresses.
inline QStringList numberedAddresses(int count)
{
    QStringList addresses;
    for (int i = 1; i <= count; ++i) {
        addresses.append(QStringLiteral("10.0.0.%1:7777").arg(i));
    }
    return addresses;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
        : homeVariable_("HOME", home_.path().string()),
          configVariable_("XDG_CONFIG_HOME", (home_.path() / ".config").string())
    {
        ensureApplication();
        // Qt keeps the settings folder it found first; point it at this test's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((home_.path() / ".config").string()));
    }

    orvane::test::TempDir home_;

private:
    orvane::test::ScopedVariable homeVariable_;
    orvane::test::ScopedVariable configVariable_;
};

} // namespace orvane::collab::test
