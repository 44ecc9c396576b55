#pragma once

// A graph editor panel in a window test: warnings and text questions are answered
// by the test (recorded, or answered from `answers`), files live in a temporary
// folder, and the change timer's timeout is run directly instead of waited for.

#include <deque>
#include <optional>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/test/WindowTest.h>

namespace orvane::editor::graphtest {

class GraphPanelTest : public orvane::test::WindowTest {
protected:
    GraphPanelTest()
    {
        GraphPrompts prompts;
        prompts.warn = [this](QWidget*, const QString& title, const QString& text) {
            warnings.push_back(title + ": " + text);
        };
        prompts.askText = [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            if (answers.empty()) {
                return std::nullopt;
            }
            std::optional<QString> answer = answers.front();
            answers.pop_front();
            return answer;
        };
        panel.setPrompts(prompts);
        panel.resize(900, 600);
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
    QStringList warnings;
    std::deque<std::optional<QString>> answers;
};

} // namespace orvane::editor::graphtest
