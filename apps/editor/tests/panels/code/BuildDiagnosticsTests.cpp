// Build diagnostics: which lines of a script build's output become list entries,
// and what each entry reads as file, line, kind and message.

#include <string>

#include <gtest/gtest.h>

#include "code/BuildDiagnostics.h"

namespace orvane::editor {
namespace {

// Feeds parseDiagnostics one mixed build log and compares the entries, in log order, with a table
// of file, line, column, kind and message. Places come in two forms, file:line:column and
// file(line,column), and both also occur without a column. A second test passes output that names
// no place and expects an empty list.
TEST(BuildDiagnostics, ReadsBothCompilerFormsAndSkipsEverythingElse)
{
    struct Expected {
        const char* file;
        int line;
        int column;
        bool error;
        const char* message;
    };
    const char* log = "[1/2] Building CXX object CMakeFiles/game.dir/Scripts/Player.cpp.o\n"
                      "In file included from /p/Scripts/Player.cpp:2:\n"
                      "/p/Scripts/Player.cpp:10:5: warning: unused variable 'x' [-Wunused-variable]\n"
                      "   10 |     int x:1: error: quoted code is not a diagnostic\n"
                      "      |         ^\n"
                      "   11 |\n"
                      "/p/Scripts/Player.cpp: In member function 'void Player::update(float)':\n"
                      "  /p/Scripts/Player.cpp:14:9: error: 'foo' was not declared in this scope  \r\n"
                      "/p/Scripts/Player.cpp:14:9: note: suggested alternative: 'for'\n"
                      "src/a.cpp:10: fatal error: b.h: No such file or directory\n"
                      "C:/x/a.cpp:3:4: error: drive letters stay in the path\n"
                      "C:/proj/Scripts/Player.cpp(42,7): error C2065: 'foo': undeclared identifier\n"
                      "C:\\proj\\a.cpp(3) : warning C4101: 'y': unreferenced local variable\n"
                      "a.cpp(9): fatal error C1083: Cannot open include file: 'b.h'\n"
                      "ninja: build stopped: subcommand failed.\n"
                      "error: something without a place\n";
    // Seven of the sixteen lines remain. A missing column reads as 0, a fatal error counts as an
    // error, and codes such as C2065 are left out of the message, while the trailing warning flag
    // stays in it.
    const Expected expected[] = {
        {"/p/Scripts/Player.cpp", 10, 5, false, "unused variable 'x' [-Wunused-variable]"},
        {"/p/Scripts/Player.cpp", 14, 9, true, "'foo' was not declared in this scope"},
        {"src/a.cpp", 10, 0, true, "b.h: No such file or directory"},
        {"C:/x/a.cpp", 3, 4, true, "drive letters stay in the path"},
        {"C:/proj/Scripts/Player.cpp", 42, 7, true, "'foo': undeclared identifier"},
        {"C:\\proj\\a.cpp", 3, 0, false, "'y': unreferenced local variable"},
        {"a.cpp", 9, 0, true, "Cannot open include file: 'b.h'"},
    };
    const std::vector<BuildDiagnostic> diagnostics = parseDiagnostics(QString::fromUtf8(log));
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(diagnostics.size(), std::size(expected));
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        SCOPED_TRACE(expected[i].message);
        EXPECT_EQ(diagnostics[i].file.toStdString(), expected[i].file);
        EXPECT_EQ(diagnostics[i].line, expected[i].line);
        EXPECT_EQ(diagnostics[i].column, expected[i].column);
        EXPECT_EQ(diagnostics[i].error, expected[i].error);
        EXPECT_EQ(diagnostics[i].message.toStdString(), expected[i].message);
    }
}

TEST(BuildDiagnostics, EmptyOrUnrelatedOutputGivesNothing)
{
    EXPECT_TRUE(parseDiagnostics(QString()).empty());
    // The last two lines hold the colons and parentheses of both forms, but neither a file nor a
    // number.
    EXPECT_TRUE(parseDiagnostics(QStringLiteral("\n\n-- Configuring done\n:::\n(()): error\n")).empty());
}

} // namespace
} // namespace orvane::editor
