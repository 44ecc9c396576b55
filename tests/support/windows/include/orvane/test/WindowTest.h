#pragma once

// The fixtures of window tests. WindowTest: the program's QApplication and a
// settings store of the test's own; widgets draw offscreen (the default of the test
// environment). XvfbWindowTest: the same on a real X display, for anything drawn
// through Vulkan or grabbed from the screen; it fails at once when the program was
// not declared with the XVFB option of orvane_tests, rather than testing nothing.
//
// Top-level widgets a test leaves visible are hidden after it (not closed: a close
// handler could ask a question nobody answers), so one test's windows never take
// the next test's events, and a quit request its event loop left posted is dropped,
// so it cannot end the next test's loops.

#include <gtest/gtest.h>

#include <orvane/test/SettingsSandbox.h>

namespace orvane::test {

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    void TearDown() override;

    SettingsSandbox settings_;
};

class XvfbWindowTest : public WindowTest {
protected:
    void SetUp() override;
};

} // namespace orvane::test
