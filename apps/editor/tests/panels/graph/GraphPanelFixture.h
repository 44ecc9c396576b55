#pragma once

// A graph editor panel in a window test: files live in a temporary folder, warnings
// are the real boxes answered through the window test kit, and the change timer's
// timeout is run directly instead of waited for.

#include <string>

#include <QByteArray>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor::graphtest {

class GraphPanelTest : public orvane::test::WindowTest {
protected:
    GraphPanelTest() { panel.resize(900, 600); }

    // Runs `action`, which must show one warning box; presses its OK and returns
    // "title: text".
    template <typename Action>
    static QString warningOf(Action&& action)
    {
        orvane::test::SeenBox seen;
        {
            const auto answer = orvane::test::answerMessageBox(QMessageBox::Ok, seen);
            action();
            EXPECT_TRUE(answer.answered());
        }
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        return seen.title + QStringLiteral(": ") + seen.text;
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path(name);
    }

    static std::string readFile(const QString& filePath)
    {
        QFile file(filePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    // Opens a file holding `text` as a new graph.
    void openText(const QByteArray& text, const QString& name = QStringLiteral("graph.ograph"))
    {
        ASSERT_TRUE(panel.open(writeFile(name, text)));
    }

    QTemporaryDir folder;
    GraphEditorPanel panel{folder.path(), nullptr};
};

} // namespace orvane::editor::graphtest
