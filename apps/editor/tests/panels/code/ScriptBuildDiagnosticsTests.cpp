// One real script build (CMake, Ninja and the compiler) of a behaviour with an error
// and a warning, its output handed to the code dock as the editor window hands it.

#include <filesystem>

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "panels/code/CodeTestFiles.h"

namespace orvane::editor {
namespace {

using ScriptBuildDiagnosticsTest = orvane::test::WindowTest;

TEST_F(ScriptBuildDiagnosticsTest, ACompilerErrorLeadsToItsLine)
{
    test::TempDir project;
    std::filesystem::create_directories(project / "Scripts");
    test::writeFileBytes(project / "Scripts" / "Broken.cpp", R"(#include <orvane/Script.hpp>

using namespace orvane::script;

class Broken : public Behaviour {
public:
    void start() override
    {
        int unused = 3;
    }

    void update(float dt) override
    {
        moveBy(undeclaredOffset * dt);
    }
};

ORVANE_BEHAVIOUR(Broken);
)");
    app::ScriptBuilder builder(codetest::qpath(project.path()));
    QString log;
    ASSERT_FALSE(builder.buildBlocking(&log, 600000)) << log.toStdString();

    CodeEditorPanel panel(codetest::qpath(project.path()));
    panel.resize(800, 600);
    panel.show();
    panel.setBuildResult(false, log);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("Build failed: 1 error(s)"))
        << log.toStdString();

    auto& list = *panel.findChild<QListWidget*>(QStringLiteral("diagnostics"));
    QListWidgetItem* error = nullptr;
    bool warned = false;
    // All rows are searched, as the compiler may report more than these two findings and in any
    // order. The warning's flag is carried along, so a later row cannot clear it.
    for (int row = 0; row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        if (text.startsWith(QStringLiteral("Broken.cpp:14  ")) && text.contains(QStringLiteral("undeclaredOffset"))) {
            error = list.item(row);
        }
        warned =
            warned || (text.startsWith(QStringLiteral("Broken.cpp:9  ")) && text.contains(QStringLiteral("unused")));
    }
    ASSERT_NE(error, nullptr) << log.toStdString();
    EXPECT_TRUE(warned) << log.toStdString();
    const QString path = error->data(Qt::UserRole).toString();
    // canonicalFilePath returns an empty string for a missing file, so it is first made certain
    // that the file exists. The canonical forms then agree even if the temporary folder is reached
    // through a link.
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(),
              QFileInfo(codetest::qpath(project / "Scripts" / "Broken.cpp")).canonicalFilePath());

    // The signal is emitted directly, because whether one click or two activate an item depends on
    // the platform's style.
    emit list.itemActivated(error);
    ASSERT_EQ(panel.openFileCount(), 1);
    auto* editor = qobject_cast<CodeEdit*>(panel.findChild<QTabWidget*>(QStringLiteral("tabs"))->currentWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textCursor().blockNumber(), 13);
    EXPECT_EQ(editor->textCursor().block().text().trimmed(), QStringLiteral("moveBy(undeclaredOffset * dt);"));
}

} // namespace
} // namespace orvane::editor
