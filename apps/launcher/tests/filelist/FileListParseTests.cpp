// Reading file lists from outside: what passes, and the first error of what does not.

#include <orvane/launcher/FileList.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane::launcher {
namespace {

using Json = nlohmann::json;

// Sixty-four lower-case hexadecimal digits, the form a listed hash must have. Parsing sees no file
// content, so the value need not be the digest of anything.
const std::string kHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Size and hash are Json and not typed values, so that a test can put in text, a negative number
// or a fraction where a valid entry has a count or a digest.
Json fileObject(const std::string& path, Json size = 1, Json sha256 = kHash)
{
    return {{"path", path}, {"size", std::move(size)}, {"sha256", std::move(sha256)}};
}

Json document(Json files)
{
    return {{"format", "orvane.files"}, {"version", 1}, {"files", std::move(files)}};
}

// Goes through the dumped text, so the parser gets bytes as it would from a file or the network,
// and number types are decided by how they are written.
Result<std::vector<FileEntry>> parseEntries(const Json& value)
{
    return parseFileList(QByteArray::fromStdString(value.dump()));
}

TEST(FileListParse, ReadsBackWhatWasWritten)
{
    // A link is written without its mode, size and hash, so its entry here has to carry the values
    // the reader fills in (size 0, no hash, kFileMode) or the comparison would fail.
    const std::vector<FileEntry> entries{
        {"bin/orvane-editor", 123456, QByteArray::fromStdString(kHash), kExecutableMode, {}},
        {"data/largest.pak", kMaxListedFileSize, QByteArray(64, 'f'), kFileMode, {}},
        {"data/empty", 0, QByteArray(64, '0'), 0600, {}},
        {QStringLiteral("Gr\u00fc\u00dfe/\u65e5\u672c.txt"), 7, QByteArray(64, 'a'), kFileMode, {}},
        {"lib/libfoo.so", 0, {}, kFileMode, "libfoo.so.1"},
        {"docs/", 0, QByteArray(64, 'b'), kFileMode, {}},
    };
    const Result<std::vector<FileEntry>> read = parseFileList(fileListJson(entries));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, entries);
}

TEST(FileListParse, AppliesDefaultsAndKeepsNinePermissionBits)
{
    // An entry with a link is taken as a link: the text in its size and the mode 4095 are both
    // passed over, and the missing hash is no error.
    Json link = {{"path", "current"}, {"link", "bin/editor"}, {"size", "ignored"}, {"mode", 4095}};
    Json noMode = fileObject("a", 0);
    Json wideMode = fileObject("b");
    // 4095 is octal 7777. Only the lowest nine bits stay, 4095 & 511 = 511 (octal 777), which
    // drops the set-user-ID, set-group-ID and sticky bits.
    wideMode["mode"] = 4095;
    Json negativeMode = fileObject("c");
    // As a two's complement number -1 has all bits set, so the same mask gives 511 again; a
    // negative mode is not an error.
    negativeMode["mode"] = -1;
    const Result<std::vector<FileEntry>> read = parseEntries(document({noMode, wideMode, negativeMode, link}));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    ASSERT_EQ(read->size(), 4u);
    // 420 is octal 644, the mode of an entry that names none.
    EXPECT_EQ((*read)[0].mode, 420);
    EXPECT_EQ((*read)[0].size, 0u);
    EXPECT_EQ((*read)[1].mode, 511);
    EXPECT_EQ((*read)[2].mode, 511);
    EXPECT_EQ((*read)[3], (FileEntry{"current", 0, {}, 420, "bin/editor"}));

    const Result<std::vector<FileEntry>> empty = parseEntries(document(Json::array()));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(FileListParse, FailsAtTheFirstError)
{
    Json tooMany = document(Json::array());
    tooMany["files"] = Json::array();
    // The loop includes the limit, so it makes one entry too many. The entries are empty objects,
    // which would fail with an unsafe path if they were looked at; the message expected below
    // shows that the count is checked first.
    for (std::size_t i = 0; i <= kMaxFileListEntries; ++i) {
        tooMany["files"].push_back(Json::object());
    }
    Json versionTwo = document(Json::array());
    versionTwo["version"] = 2;
    Json versionFloat = document(Json::array());
    // Written out as 1.0 and read back as a floating-point number, which is refused although it
    // equals 1.
    versionFloat["version"] = 1.0;
    Json noFiles = document(Json::array());
    noFiles.erase("files");
    const std::string notObject = "file list entry is not an object";
    // The input is raw text because some cases are not JSON at all. Checks run from format and
    // version to the files array and then entry by entry, and the expected message tells which one
    // stopped the parse. The link from lib/l to ../x is refused although it would land on x inside
    // the package.
    const struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"version 2", versionTwo.dump(), "not a Orvane file list"},
        {"version 1.0", versionFloat.dump(), "not a Orvane file list"},
        {"array", "[]", "not a Orvane file list"},
        {"not JSON", "orvane.files", "not a Orvane file list"},
        {"comment", "// list\n" + document(Json::array()).dump(), "not a Orvane file list"},
        {"other format", R"({"format":"orvane.releases","version":1,"files":[]})", "not a Orvane file list"},
        {"no files", noFiles.dump(), "file list has no files"},
        {"files object", document(Json::object()).dump(), "file list has no files"},
        {"200001 entries", tooMany.dump(), "file list has no files"},
        {"entry array", document({fileObject("a"), Json::array()}).dump(), notObject},
        {"no path", document({{{"size", 1}, {"sha256", kHash}}}).dump(), "unsafe path in file list: ''"},
        {"../evil", document(Json::array({fileObject("../evil")})).dump(), "unsafe path in file list: '../evil'"},
        {"/abs", document(Json::array({fileObject("/abs")})).dump(), "unsafe path in file list: '/abs'"},
        {"a\\b", document(Json::array({fileObject("a\\b")})).dump(), "unsafe path in file list: 'a\\b'"},
        {"c:x", document(Json::array({fileObject("c:x")})).dump(), "unsafe path in file list: 'c:x'"},
        {"a//b", document(Json::array({fileObject("a//b")})).dump(), "unsafe path in file list: 'a//b'"},
        {"a/./b", document(Json::array({fileObject("a/./b")})).dump(), "unsafe path in file list: 'a/./b'"},
        {"upper-case hash",
         document(Json::array({fileObject("f", 1, "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789")}))
             .dump(),
         "file list entry 'f' needs a size and sha256"},
        {"short hash", document(Json::array({fileObject("f", 1, "abc")})).dump(),
         "file list entry 'f' needs a size and sha256"},
        {"no hash", document({{{"path", "f"}, {"size", 1}}}).dump(), "file list entry 'f' needs a size and sha256"},
        {"size 4 GiB + 1", document(Json::array({fileObject("f", 4294967297ull)})).dump(),
         "file list entry 'f' needs a size and sha256"},
        {"link ../x", document({{{"path", "lib/l"}, {"link", "../x"}}}).dump(),
         "link 'lib/l' points outside the package"},
        {"empty link", document({{{"path", "lib/l"}, {"link", ""}}}).dump(), "link 'lib/l' points outside the package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<FileEntry>> read = parseFileList(QByteArray::fromStdString(c.bytes));
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message, c.message);
    }
}

TEST(FileListParse, FailsTheCheckAMemberOfTheWrongTypeBelongsTo)
{
    const std::string needs = "file list entry 'f' needs a size and sha256";
    Json modeText = fileObject("f");
    // A mode of the wrong type has no message of its own; it is reported with the one for size and
    // hash.
    modeText["mode"] = "755";
    // nlohmann::json throws when a value is read as a type it does not have. These cases make sure
    // such a value comes back as an ordinary error of the parser instead. A path that is not text
    // appears in the message as its JSON, so 5 gives '5'.
    const struct Case {
        const char* name;
        Json value;
        std::string message;
    } cases[] = {
        {"format number", {{"format", 1}, {"version", 1}, {"files", Json::array()}}, "not a Orvane file list"},
        {"version text",
         {{"format", "orvane.files"}, {"version", "1"}, {"files", Json::array()}},
         "not a Orvane file list"},
        {"entry null", document({nullptr}), "file list entry is not an object"},
        {"path number", document({{{"path", 5}, {"size", 1}, {"sha256", kHash}}}), "unsafe path in file list: '5'"},
        {"path array", document({{{"path", {"a"}}, {"size", 1}, {"sha256", kHash}}}),
         "unsafe path in file list: '[\"a\"]'"},
        {"size text", document(Json::array({fileObject("f", "1")})), needs},
        {"size negative", document(Json::array({fileObject("f", -1)})), needs},
        {"size fraction", document(Json::array({fileObject("f", 1.5)})), needs},
        {"sha256 number", document(Json::array({fileObject("f", 1, 7)})), needs},
        {"mode text", document(Json::array({modeText})), needs},
        {"link number", document({{{"path", "l"}, {"link", 3}}}), "link 'l' points outside the package"},
        {"link null", document({{{"path", "l"}, {"link", nullptr}}}), "link 'l' points outside the package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<FileEntry>> read = parseEntries(c.value);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message, c.message);
    }
}

} // namespace
} // namespace orvane::launcher
