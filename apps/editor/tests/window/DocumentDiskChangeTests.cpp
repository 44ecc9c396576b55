// The four documents that keep a project file open (scene, script, visual script,
// timeline) meet a file changed or gone on disk since they read it with the one
// question, and each answer does what it says in every one of them: what the file
// holds afterwards, what the document shows, whether its changes are still unsaved,
// and which file it edits from then on. Offscreen, on a real project.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "SceneDocument.h"
#include "TopicWindow.h"
#include "code/CodeEdit.h"

namespace orvane::editor {
namespace {

namespace stdfs = std::filesystem;

// One open document as the table drives it.
class Document {
public:
    // The table owns its documents through unique_ptr<Document>, so deleting them through the base
    // needs a virtual destructor.
    virtual ~Document() = default;
    // Has to succeed before edit() or shows() is called; ScriptFile has no editor to work on until
    // then.
    virtual bool open(const QString& path) = 0;
    // An unsaved change.
    virtual void edit() = 0;
    // True means nothing is left unsaved, which includes a reload that dropped the document's own
    // change. False means the question was cancelled.
    virtual bool save() = 0;
    virtual bool dirty() const = 0;
    virtual QString file() const = 0;
    // What the document shows, in a word the table compares.
    virtual std::string shows() const = 0;
};

// The scene itself lives in the shared TopicWindow, not here: edit() goes through its context,
// dirty() asks the context, and shows() reads the scene's name. Scene rows therefore all work on
// the same window, each with a new SceneDocument.
class SceneFile : public Document {
public:
    // The hooks do nothing and report that the scene is not held, so only the disk question can
    // stand in the way of a save.
    explicit SceneFile(TopicWindow& top)
        : top_(top),
          document_(std::make_unique<SceneDocument>(
              top.where(), top.edit,
              SceneDocument::Hooks{
                  .sceneHeld = [] { return false; }, .beforeReplace = [] {}, .beforeSave = [] {}, .changed = [] {}}))
    {
    }
    bool open(const QString& path) override { return document_->open(path, false); }
    // "Ours" differs from both "Mine" and "Theirs", so the name tells an edited scene from a
    // reloaded one.
    void edit() override
    {
        top_.context.edit(QStringLiteral("Rename"), [](Scene& scene) { scene.setName("Ours"); });
    }
    bool save() override { return document_->save(); }
    bool dirty() const override { return top_.context.isDirty(); }
    QString file() const override { return document_->path(); }
    std::string shows() const override { return top_.edit->name(); }

private:
    TopicWindow& top_;
    std::unique_ptr<SceneDocument> document_;
};

class ScriptFile : public Document {
public:
    explicit ScriptFile(const QString& root) : panel_(root) {}
    bool open(const QString& path) override
    {
        editor_ = panel_.openFile(path, 0);
        return editor_ != nullptr;
    }
    // Moves to the end first so the new line follows the text that was read: "int mine;" and then
    // "int ours;".
    void edit() override
    {
        editor_->moveCursor(QTextCursor::End);
        editor_->insertPlainText(QStringLiteral("int ours;\n"));
    }
    bool save() override { return panel_.save(); }
    bool dirty() const override { return panel_.isDirty(); }
    QString file() const override { return panel_.file(); }
    // Trimming drops the final newline, so a file holding "int theirs;" and a line break shows as
    // "int theirs;".
    std::string shows() const override { return editor_->toPlainText().trimmed().toStdString(); }

private:
    CodeEditorPanel panel_;
    // Set by open() and not owned here; null before that or when opening failed.
    CodeEdit* editor_ = nullptr;
};

class VisualScriptFile : public Document {
public:
    explicit VisualScriptFile(const QString& root) : panel_(root, nullptr) {}
    bool open(const QString& path) override { return panel_.open(path); }
    // Starting from the empty graph this makes one node, while the other version on disk has two,
    // so the node count is enough to tell them apart.
    void edit() override { panel_.addNode("math.add", {}); }
    bool save() override { return panel_.save(); }
    bool dirty() const override { return panel_.isDirty(); }
    QString file() const override { return panel_.file(); }
    std::string shows() const override { return std::to_string(panel_.nodeCount()) + " nodes"; }

private:
    GraphEditorPanel panel_;
};

class TimelineFile : public Document {
public:
    TimelineFile(EditorContext& context, const QString& root) : panel_(context, root) {}
    bool open(const QString& path) override { return panel_.open(path); }
    // An event is added but shows() looks only at the duration: 2 s in the file as first read, 9 s
    // in the other version.
    void edit() override { panel_.addEvent(QStringLiteral("ours")); }
    bool save() override { return panel_.save(); }
    bool dirty() const override { return panel_.isDirty(); }
    QString file() const override { return panel_.file(); }
    std::string shows() const override { return std::to_string(panel_.timeline().duration) + " s"; }

private:
    TimelinePanel panel_;
};

// A failed ASSERT in a helper returns from the helper only; the calling test records the failure
// and carries on.
void writeScene(const stdfs::path& file, const char* name)
{
    ASSERT_TRUE(SceneSerializer::save(Scene(name), file).has_value());
}

void writeTimeline(const stdfs::path& file, float duration)
{
    TimelineAsset timeline;
    timeline.duration = duration;
    ASSERT_TRUE(saveTimeline(timeline, file).has_value());
}

// Members are built in this order and destroyed in reverse: the settings sandbox and the folder
// exist before the window is made, and the window goes before the folder its project lies in.
class DocumentDiskChangeTest : public orvane::test::WindowTest {
protected:
    QString root() const { return app::toQString(top_.project.rootDir()); }

    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    TopicWindow top_{dir_.path() / "Demo", ProjectTemplate::Empty};
};

// Runs four kinds of document through six answers, 24 rows. Each row writes a file, opens and
// edits it, changes or moves the file behind the document's back, then saves while the question is
// answered, and compares disk and document with the table.
TEST_F(DocumentDiskChangeTest, EachAnswerDoesWhatItSaysInEveryDocument)
{
    // A kind of document: where its files go, its own file as it was read and someone
    // else's version (as the document shows it once reloaded), and the document itself.
    struct Kind {
        const char* name;
        const char* folder; // in the project
        const char* suffix;
        std::function<void(const stdfs::path&)> writeMine;
        std::function<void(const stdfs::path&)> writeTheirs;
        // Must be spelled exactly as shows() builds it, and must differ from what the document
        // shows after its own edit, or a missing reload would go unnoticed.
        std::string theirsShown;
        // Called once per row, so no document carries over an answer or a file name from the row
        // before.
        std::function<std::unique_ptr<Document>()> make;
    };
    const Kind kinds[] = {
        {"scene", "Content/Scenes", ".oscene", [](const stdfs::path& f) { writeScene(f, "Mine"); },
         [](const stdfs::path& f) { writeScene(f, "Theirs"); }, "Theirs",
         [this] { return std::make_unique<SceneFile>(top_); }},
        {"script", "Scripts", ".lua", [](const stdfs::path& f) { orvane::test::writeFileBytes(f, "int mine;\n"); },
         [](const stdfs::path& f) { orvane::test::writeFileBytes(f, "int theirs;\n"); }, "int theirs;",
         [this] { return std::make_unique<ScriptFile>(root()); }},
        {"visual script", "Content/Scripts", ".ograph",
         [](const stdfs::path& f) { orvane::test::writeFileBytes(f, R"({"nodes": []})"); },
         [](const stdfs::path& f) {
             orvane::test::writeFileBytes(
                 f, R"({"nodes": [{"id": 1, "type": "math.add"}, {"id": 2, "type": "math.add"}]})");
         },
         "2 nodes", [this] { return std::make_unique<VisualScriptFile>(root()); }},
        {"timeline", "Content/Timelines", ".otimeline", [](const stdfs::path& f) { writeTimeline(f, 2.0f); },
         [](const stdfs::path& f) { writeTimeline(f, 9.0f); }, std::to_string(9.0f) + " s",
         [this] { return std::make_unique<TimelineFile>(top_.context, root()); }},
    };
    enum class OnDisk { Ours, Theirs, Nothing };
    struct Answer {
        bool vanished; // the file is gone rather than changed
        const char* button;
        // Reload counts as saved although the file keeps the other version, because the document
        // then has nothing of its own left to write.
        bool saved;    // what the save answers, and so whether changes are left unsaved
        OnDisk atFile; // at the document's old file afterwards
        bool reloaded;
        bool renamed; // the document edits the Save As name afterwards
    };
    // Cancel is the only answer that leaves the change unsaved, and it leaves the disk as it was
    // found: their version, or no file. Save As leaves the old path empty and moves the document
    // to the new name.
    const Answer answers[] = {
        {false, "Overwrite", true, OnDisk::Ours, false, false}, {false, "Reload", true, OnDisk::Theirs, true, false},
        {false, "Cancel", false, OnDisk::Theirs, false, false}, {true, "Save Here", true, OnDisk::Ours, false, false},
        {true, "Save As…", true, OnDisk::Nothing, false, true}, {true, "Cancel", false, OnDisk::Nothing, false, false},
    };
    // Runs on across the kinds, from Row1 to Row24, because files from earlier rows stay in the
    // folder and must not be picked up again.
    int row = 0;
    for (const Kind& kind : kinds) {
        const stdfs::path folder = top_.project.rootDir() / kind.folder;
        stdfs::create_directories(folder);
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(kind.name) + (answer.vanished ? ", vanished: " : ", changed: ") + answer.button);
            ++row;
            const stdfs::path file = folder / ("Row" + std::to_string(row) + kind.suffix);
            const stdfs::path renamed = folder / ("Renamed" + std::to_string(row) + kind.suffix);
            kind.writeMine(file);
            // The bytes before any edit, kept to prove later that a save wrote something
            // different.
            const std::string mine = orvane::test::readFileBytes(file);
            std::unique_ptr<Document> document = kind.make();
            // Fatal, since edit() on a script that failed to open would use a null editor.
            ASSERT_TRUE(document->open(app::toQString(file)));
            document->edit();

            // Stays empty in the vanished rows, where the later comparison with it only says that
            // the saved file is not empty.
            std::string theirs;
            if (answer.vanished) {
                stdfs::rename(file, folder / "Moved");
            } else {
                // Written beside it and renamed over it, as version control writes.
                kind.writeTheirs(folder / "Incoming");
                stdfs::rename(folder / "Incoming", file);
                theirs = orvane::test::readFileBytes(file);
            }
            {
                // Set up before save(), which is what raises the question. The button text goes
                // through fromUtf8 because "Save As…" ends in a character outside ASCII.
                auto question = orvane::test::answerMessageBox(QString::fromUtf8(answer.button));
                // Optional because only the Save As row meets a file dialog, yet the answer must
                // outlive the if block and still be there during save().
                std::optional<orvane::test::DialogAnswer> name;
                if (answer.renamed) {
                    name.emplace(orvane::test::answerFileDialog(app::toQString(renamed)));
                }
                EXPECT_EQ(document->save(), answer.saved);
                // Without this a save that overwrote the file without asking would pass the
                // Overwrite row.
                EXPECT_TRUE(question.answered());
            }

            const bool exists = stdfs::exists(file);
            const std::string atFile = exists ? orvane::test::readFileBytes(file) : std::string();
            switch (answer.atFile) {
            // The exact bytes depend on each document's own writer, so the check is that the file
            // matches neither the version first read nor the other one.
            case OnDisk::Ours:
                EXPECT_TRUE(exists);
                EXPECT_NE(atFile, mine);
                EXPECT_NE(atFile, theirs);
                break;
            case OnDisk::Theirs:
                EXPECT_EQ(atFile, theirs);
                break;
            case OnDisk::Nothing:
                EXPECT_FALSE(exists);
                break;
            }
            EXPECT_EQ(stdfs::exists(renamed), answer.renamed);
            if (answer.renamed) {
                // The new file must hold the edit too, not just a copy of what was first read.
                EXPECT_NE(orvane::test::readFileBytes(renamed), mine);
            }
            // Checks both directions: a reload must show their version, and any other answer must
            // not, even after Cancel, when the file does hold it.
            EXPECT_EQ(document->shows() == kind.theirsShown, answer.reloaded) << document->shows();
            EXPECT_EQ(document->dirty(), !answer.saved);
            EXPECT_EQ(document->file(), app::toQString(answer.renamed ? renamed : file));
            // Clears the way for the next vanished row. In the changed rows there is no such file,
            // and remove() then just returns false.
            stdfs::remove(folder / "Moved");
        }
    }
}

} // namespace
} // namespace orvane::editor
