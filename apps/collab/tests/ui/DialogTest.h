#pragma once

// The session dialogs' tests: widgets found by object name, buttons pressed as a user
// would, settings in a fresh folder, and the system's interface list back in place
// after each test.

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "CollabTestEnvironment.h"
#include "NetworkInterfaces.h"

namespace orvane::collab::test {

class DialogTest : public SettingsTest {
protected:
    ~DialogTest() override { setInterfaceSource(nullptr); }

    template <typename T>
    static T* child(const QDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void press(QDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    }
};

} // namespace orvane::collab::test
