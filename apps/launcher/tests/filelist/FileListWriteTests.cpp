// The exact bytes of a written file list.

#include <orvane/launcher/FileList.h>

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(FileListWrite, WritesSortedKeysWithOneSpaceAndRawUtf8)
{
    const QByteArray hash(64, 'e');
    // 4294967296 is 2^32, the first size that no longer fits in 32 bits; cut short, it would be
    // written as 0.
    const std::vector<FileEntry> entries{
        {QStringLiteral("bin/\u00e9diteur"), 4294967296ull, hash, kExecutableMode, {}},
        {"editor", 99, hash, kFileMode, "bin/\u00e9diteur"}, // a link: size and hash are not written
    };
    // The bytes are compared exactly because a release announces the size and SHA-256 of its file
    // list, so a changed space would make another file. Keys come in alphabetical order, the mode
    // in decimal (493 is octal 755), and no newline follows the last brace. The literals break
    // after \xa9 because a hexadecimal escape in C++ takes in every hexadecimal digit that
    // follows, and the "d" of "diteur" is one.
    EXPECT_EQ(fileListJson(entries).toStdString(), "{\n"
                                                   " \"files\": [\n"
                                                   "  {\n"
                                                   "   \"mode\": 493,\n"
                                                   "   \"path\": \"bin/\xc3\xa9"
                                                   "diteur\",\n"
                                                   "   \"sha256\": \"" +
                                                       hash.toStdString() +
                                                       "\",\n"
                                                       "   \"size\": 4294967296\n"
                                                       "  },\n"
                                                       "  {\n"
                                                       "   \"link\": \"bin/\xc3\xa9"
                                                       "diteur\",\n"
                                                       "   \"path\": \"editor\"\n"
                                                       "  }\n"
                                                       " ],\n"
                                                       " \"format\": \"orvane.files\",\n"
                                                       " \"version\": 1\n"
                                                       "}");
}

} // namespace
} // namespace orvane::launcher
