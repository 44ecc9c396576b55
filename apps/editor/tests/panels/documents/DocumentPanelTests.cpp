// What every panel that owns files promises the window, checked alike on the
// timeline, visual-script and code panels over files in a temporary project: opening
// shows the file unchanged, an edit makes it dirty and names it, saving writes it and
// makes it clean, and dirtyChanged follows every flip.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QDoubleSpinBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"

namespace orvane::editor {
namespace {

// Puts each kind of document panel through one scenario. A row of kKinds gives a file name, its
// starting text, a factory and one edit; the test writes the text to disk, builds the panel, then
// opens, edits and saves. After each step it compares isDirty(), unsavedFiles() and the last
// dirtyChanged signal, which have to agree. A new kind of panel needs only a new row, as long as
// its edit really changes the document.
struct DocumentKind {
    const char* name;
    const char* fileName;
    const char* text;
    std::function<std::unique_ptr<DocumentPanel>(EditorContext& context, const QString& root)> make;
    // One change a user makes in the open file.
    std::function<void(DocumentPanel& panel)> edit;
};

const DocumentKind kKinds[] = {
    {"timeline", "Intro.otimeline", R"({"format": "orvane.timeline", "version": 1, "duration": 10.0, "tracks": []})",
     [](EditorContext& context, const QString& root) { return std::make_unique<TimelinePanel>(context, root); },
     [](DocumentPanel& panel) { panel.findChild<QDoubleSpinBox*>(QStringLiteral("length"))->setValue(4.0); }},
    {"visual script", "Rules.ograph", R"({"nodes": []})",
     [](EditorContext&, const QString& root) { return std::make_unique<GraphEditorPanel>(root, nullptr); },
     [](DocumentPanel& panel) {
         // The cast is unchecked and holds because make in the same row builds a GraphEditorPanel;
         // change the two together.
         static_cast<GraphEditorPanel&>(panel).addVariable(QStringLiteral("score"), QStringLiteral("number"));
     }},
    {"code", "Player.cpp", "int x;\n",
     [](EditorContext&, const QString& root) { return std::make_unique<CodeEditorPanel>(root); },
     [](DocumentPanel& panel) { panel.findChild<CodeEdit*>()->insertPlainText(QStringLiteral("// changed\n")); }},
};

class DocumentPanelTest : public orvane::test::WindowTest {
protected:
    DocumentPanelTest() { context.setScene(&scene, false); }

    test::TempDir root;
    // Declared before context, which is given its address: members are destroyed in reverse order,
    // so the context goes first.
    Scene scene{"Level"};
    EditorContext context;
};

TEST_F(DocumentPanelTest, OpenEditSaveAndTheDirtySignalAgreeOnEveryKind)
{
    for (const DocumentKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto path = root.path() / kind.fileName;
        test::writeFileBytes(path, kind.text);
        const std::unique_ptr<DocumentPanel> panel = kind.make(context, app::toQString(root.path()));
        // Connected before open(), so signals sent while opening are recorded as well. That is why
        // the checks below look at the last signal and not at a fixed count.
        QSignalSpy flips(panel.get(), &DocumentPanel::dirtyChanged);

        ASSERT_TRUE(panel->open(app::toQString(path)));
        EXPECT_EQ(panel->file(), app::toQString(path));
        EXPECT_FALSE(panel->isDirty());
        EXPECT_TRUE(panel->unsavedFiles().isEmpty());

        kind.edit(*panel);
        ASSERT_TRUE(panel->isDirty());
        EXPECT_EQ(panel->unsavedFiles(), QStringList{app::toQString(path)});
        ASSERT_FALSE(flips.isEmpty());
        EXPECT_TRUE(flips.last().at(0).toBool());

        // The edit may have sent more than one signal, so the count is taken afresh here; before +
        // 1 then means exactly one from save().
        const int before = int(flips.size());
        ASSERT_TRUE(panel->save());
        EXPECT_FALSE(panel->isDirty());
        EXPECT_TRUE(panel->unsavedFiles().isEmpty());
        ASSERT_EQ(flips.size(), before + 1) << "saving flips the state once";
        EXPECT_FALSE(flips.last().at(0).toBool());
        EXPECT_NE(test::readFileBytes(path), kind.text) << "the edit was written";
    }
}

} // namespace
} // namespace orvane::editor
