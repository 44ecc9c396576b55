#pragma once

// A private Qt settings store for one test: while the object lives, QSettings() of
// organisation and application "Orvane" reads and writes a file in a fresh folder,
// so layout, preference and hub keys never leak between tests (nor between tests
// that CTest runs at the same time). Afterwards the default folder of the test
// environment (XDG_CONFIG_HOME) is back in place and the folder is removed.
//
// Main thread only; one at a time.

#include <QString>

#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {

class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    // The settings file QSettings() writes.
    QString fileName() const;

private:
    QString previousFolder_; // first: read before configHome_ changes it
    TempDir folder_;
    ScopedVariable configHome_;
};

} // namespace orvane::test
