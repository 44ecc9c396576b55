#pragma once

// The one QApplication of a window test program, made on first use and never
// destroyed (Qt's own statics may outlive the test's). So Qt's host-name lookups
// are never waited for: one still running when the program ends finds Qt's lookup
// manager gone and crashes the program, which is one more reason a test reaches
// only 127.0.0.1 and never a host by name. Organisation and application are
// "Orvane", as the shell names them, so settings keys land where the programs put
// theirs.
//
// The platform comes from QT_QPA_PLATFORM: "offscreen" for widget tests (the test
// environment's default), "xcb" for programs declared with the XVFB option of
// orvane_tests, which run under xvfb-run. The process first gets a private
// XDG_RUNTIME_DIR (mode 0700, removed at exit), as Qt wants one it owns alone, and
// a session bus address in it where nothing listens: no test reaches a desktop's bus.
//
// Main thread only.

class QApplication;

namespace orvane::test {

QApplication& testApplication();

// True when the application draws to a real X display (the XVFB programs).
bool onX11();

} // namespace orvane::test
