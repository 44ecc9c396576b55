// The material editor over real material files in a temporary project and a real
// asset library: loading, one save per change, the library reading the new file,
// failed loads and saves and how the form recovers from them.

#include <filesystem>
#include <fstream>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>
#include <orvane/widgets/MaterialEditor.h>

namespace orvane::editor {
namespace {

class MaterialEditorTest : public orvane::test::WindowTest {
public:
    MaterialEditorTest() { std::filesystem::create_directories(root() / "Materials"); }

    std::filesystem::path root() const { return folder_.path(); }
    std::filesystem::path file() const { return root() / "Materials" / "Red.omat"; }
    QString filePath() const { return app::toQString(file()); }
    QString rootPath() const { return app::toQString(root()); }
    // The user marks the file read-only: saves fail, for root too, and the file stays
    // as it is.
    void blockWrites() const { std::filesystem::permissions(file(), std::filesystem::perms::owner_read); }
    void allowWrites() const
    {
        std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    void writeText(const std::string& text) const { std::ofstream(file()) << text; }
    MaterialAsset onDisk() const { return loadMaterial(file()).value(); }

    // The editor's rows, in form order: label text and widget.
    static QList<QWidget*> rows(MaterialEditor& editor)
    {
        QList<QWidget*> result;
        for (QLabel* label : editor.findChildren<QLabel*>()) {
            if (label->property("muted").toBool()) {
                result.push_back(label);
            }
        }
        return result;
    }
    static QList<QWidget*> editors(MaterialEditor& editor)
    {
        QList<QWidget*> result;
        for (QWidget* child : editor.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QLabel*>(child) == nullptr) {
                result.push_back(child);
            }
        }
        return result;
    }

private:
    orvane::test::TempDir folder_; // before the library, which is made over it

public:
    AssetLibrary library{root()};
};

TEST_F(MaterialEditorTest, UnreadableFileShowsDefaultsDisabledAndTheReason)
{
    writeText("{ not json");
    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", &library, {}, nullptr);
    EXPECT_FALSE(editor.isLoaded());
    EXPECT_EQ(editor.material(), MaterialAsset{});
    EXPECT_FALSE(editor.errorLabel()->isHidden());
    EXPECT_TRUE(editor.errorLabel()->text().startsWith(QStringLiteral("Cannot read this material: ")));
    const auto widgets = editors(editor);
    ASSERT_EQ(widgets.size(), 10);
    for (QWidget* row : widgets) {
        EXPECT_FALSE(row->isEnabled());
    }
    EXPECT_EQ(editor.findChildren<QSlider*>()[1]->value(), 489) << "roughness 0.5 over 0.02..1";

    const auto labels = rows(editor);
    ASSERT_EQ(labels.size(), 10);
    EXPECT_EQ(static_cast<QLabel*>(labels.front())->text(), QStringLiteral("Base Color"));
    EXPECT_EQ(static_cast<QLabel*>(labels.back())->text(), QStringLiteral("Emissive Map"));
    for (QWidget* label : labels) {
        EXPECT_GE(label->minimumWidth(), 92);
    }
}

TEST_F(MaterialEditorTest, EveryChangeSavesTheFileAndTheLibraryReadsIt)
{
    MaterialAsset red;
    red.baseColor = {1, 0, 0};
    red.normalTexture = "Textures/n.png";
    ASSERT_TRUE(saveMaterial(red, file()));
    ASSERT_EQ(library.material("Materials/Red.omat")->metallic, 0.0f);

    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", &library, {}, nullptr);
    ASSERT_TRUE(editor.isLoaded());
    QSignalSpy changed(&editor, &MaterialEditor::changed);
    QSlider* metallic = editor.findChildren<QSlider*>().front();
    for (int step = 1; step <= 5; ++step) {
        metallic->setValue(step * 100);
        EXPECT_EQ(changed.size(), step);
        EXPECT_FLOAT_EQ(onDisk().metallic, step / 10.0f);
    }
    EXPECT_FLOAT_EQ(library.material("Materials/Red.omat")->metallic, 0.5f) << "the library dropped its cached copy";

    editor.findChild<QComboBox*>()->setCurrentText(QStringLiteral("Checker"));
    EXPECT_EQ(onDisk().pattern, 2);

    // The normal map's row is the third asset row: line edit, choose, clear.
    const auto lines = editor.findChildren<QLineEdit*>();
    QLineEdit* normal = nullptr;
    for (QLineEdit* line : lines) {
        if (line->text() == QStringLiteral("Textures/n.png")) {
            normal = line;
        }
    }
    ASSERT_NE(normal, nullptr);
    normal->parentWidget()->findChildren<QToolButton*>().back()->click();
    EXPECT_EQ(onDisk().normalTexture, "");
    EXPECT_EQ(editor.material().normalTexture, "");
    EXPECT_TRUE(normal->text().isEmpty()) << "the cleared path shows at once";
    EXPECT_EQ(onDisk().baseColor, glm::vec3(1, 0, 0));
}

TEST_F(MaterialEditorTest, FailedSaveShowsTheReasonUntilAGoodSave)
{
    ASSERT_TRUE(saveMaterial(MaterialAsset{}, file()));
    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", nullptr, {}, nullptr);
    QSignalSpy changed(&editor, &MaterialEditor::changed);
    blockWrites();
    editor.findChildren<QSlider*>().front()->setValue(300);
    EXPECT_FALSE(editor.errorLabel()->isHidden());
    EXPECT_EQ(editor.errorLabel()->text(), "'" + filePath() + "' is read-only");
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FLOAT_EQ(editor.material().metallic, 0.3f) << "the edit stays in memory";
    EXPECT_FLOAT_EQ(onDisk().metallic, 0.0f);

    // Marking the file writable again changed it on disk, and the form holds an edit
    // the file lacks: the editor asks before writing.
    allowWrites();
    auto overwrite = orvane::test::answerMessageBox(QStringLiteral("Overwrite"));
    editor.findChildren<QSlider*>().front()->setValue(400);
    EXPECT_TRUE(overwrite.answered());
    EXPECT_TRUE(editor.errorLabel()->isHidden());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(onDisk().metallic, 0.4f);
}

// Another program (a text editor, version control) changes the file between two
// nudges: the second nudge lands on their version instead of writing the form's old
// copy back over it.
TEST_F(MaterialEditorTest, AChangeMadeElsewhereBetweenTwoEditsIsKept)
{
    ASSERT_TRUE(saveMaterial(MaterialAsset{}, file()));
    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", &library, {}, nullptr);
    QSlider* metallic = editor.findChildren<QSlider*>().front();
    metallic->setValue(200);
    ASSERT_FLOAT_EQ(onDisk().metallic, 0.2f);

    MaterialAsset theirs = onDisk();
    theirs.roughness = 0.9f;
    theirs.baseColor = {0, 0, 1};
    ASSERT_TRUE(saveMaterial(theirs, file()));
    metallic->setValue(400);

    const MaterialAsset now = onDisk();
    EXPECT_FLOAT_EQ(now.metallic, 0.4f);
    EXPECT_FLOAT_EQ(now.roughness, 0.9f);
    EXPECT_EQ(now.baseColor, glm::vec3(0, 0, 1));
    EXPECT_EQ(editor.material(), now) << "the form shows their change too";

    // After a failed save the form holds an edit the file lacks, so it asks instead.
    blockWrites();
    metallic->setValue(600);
    allowWrites();
    theirs = onDisk();
    theirs.emissiveStrength = 5.0f;
    ASSERT_TRUE(saveMaterial(theirs, file()));
    auto reload = orvane::test::answerMessageBox(QStringLiteral("Reload"));
    metallic->setValue(700);
    EXPECT_TRUE(reload.answered());
    EXPECT_FLOAT_EQ(onDisk().emissiveStrength, 5.0f);
    EXPECT_FLOAT_EQ(onDisk().metallic, 0.7f);
}

// A material whose links lead out of the project is never read or written.
TEST_F(MaterialEditorTest, AFileLinkedFromOutsideTheProjectIsNeitherReadNorWritten)
{
    orvane::test::TempDir outside;
    ASSERT_TRUE(saveMaterial(MaterialAsset{}, outside.path() / "Shared.omat"));
    std::filesystem::create_symlink(outside.path() / "Shared.omat", file());
    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", nullptr, {}, nullptr);
    EXPECT_FALSE(editor.isLoaded());
    EXPECT_TRUE(editor.errorLabel()->text().contains(QStringLiteral("leads outside the project")));
    editor.findChildren<QSlider*>().front()->setValue(700);
    EXPECT_EQ(loadMaterial(outside.path() / "Shared.omat").value(), MaterialAsset{});
}

TEST_F(MaterialEditorTest, ReloadSetsTheRowsStateEachTime)
{
    ASSERT_TRUE(saveMaterial(MaterialAsset{}, file()));
    MaterialEditor editor(rootPath(), filePath(), "Materials/Red.omat", nullptr, {}, nullptr);
    ASSERT_TRUE(editors(editor).front()->isEnabled());

    writeText("[]");
    editor.reload();
    EXPECT_FALSE(editor.isLoaded());
    EXPECT_FALSE(editor.errorLabel()->isHidden());
    for (QWidget* row : editors(editor)) {
        EXPECT_FALSE(row->isEnabled());
    }
    editor.findChildren<QSlider*>().front()->setValue(800);
    EXPECT_EQ(loadMaterial(file()).has_value(), false) << "nothing is written while unreadable";

    ASSERT_TRUE(saveMaterial(MaterialAsset{}, file()));
    editor.reload();
    EXPECT_TRUE(editor.errorLabel()->isHidden());
    for (QWidget* row : editors(editor)) {
        EXPECT_TRUE(row->isEnabled());
    }
    EXPECT_EQ(editor.findChildren<QSlider*>().front()->value(), 0) << "the rows show the file again";
}

} // namespace
} // namespace orvane::editor
