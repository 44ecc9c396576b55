/*
 * Reads an "orvane.files" document into file entries. parseFileList checks the header and the size
 * of the list, then hands each object to readEntry, which yields either a link or a regular file.
 * The first fault ends the reading, and no partial list is returned.
 */
#include <orvane/launcher/FileList.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>
#include <orvane/launcher/SafeEntryName.h>

#include "FileListFormat.h"
#include "JsonMembers.h"
#include "Sha256Text.h"

namespace orvane::launcher {
namespace {

using Json = nlohmann::json;

bool isFileListHeader(const Json& document)
{
    // The object test comes first because the member lookups need an object. A format of another
    // type gives no text, which never equals the expected one.
    if (!document.is_object() || textMember(document, kFormatKey) != kFileListFormat) {
        return false;
    }
    const Json* version = jsonMember(document, kVersionKey);
    return version != nullptr && version->is_number_integer() && *version == kFileListVersion;
}

// "mode" (default 644 octal) cut to its nine permission bits; nothing when it is no
// integer.
std::optional<int> modeMember(const Json& object)
{
    // Any integer of either sign: its low bits are those of its two's-complement pattern.
    const std::optional<std::int64_t> mode =
        jsonWholeMember(object, "mode", JsonWholeRule{.outOfRange = JsonOutOfRange::KeepLow32Bits}, kFileMode);
    // Drops file type and set-id bits: octal 100644 becomes 644.
    return mode ? std::optional(static_cast<int>(*mode & kPermissionBits)) : std::nullopt;
}

Result<FileEntry> readEntry(const Json& object)
{
    if (!object.is_object()) {
        return makeError("file list entry is not an object");
    }
    FileEntry entry;
    std::optional<QString> path = textMember(object, "path");
    if (!path) {
        // textMember gives nothing only when the member exists with another type, so there is a
        // value to quote. An absent path becomes empty text and fails the next check.
        return makeError("unsafe path in file list: '{}'", jsonText(*jsonMember(object, "path")).toStdString());
    }
    if (!isSafeEntryName(*path)) {
        return makeError("unsafe path in file list: '{}'", path->toStdString());
    }
    entry.path = std::move(*path);

    // The mere presence of "link" makes the entry a link: it returns early, and size, sha256 and
    // mode are not read even if given.
    if (jsonMember(object, "link") != nullptr) {
        std::optional<QString> link = textMember(object, "link");
        // The target must pass the same test as a path, so any ".." part is refused, even where it
        // would stay inside the package.
        if (!link || !isSafeEntryName(*link)) {
            return makeError("link '{}' points outside the package", entry.path.toStdString());
        }
        entry.link = std::move(*link);
        return entry;
    }

    const std::optional<std::uint64_t> size = jsonCountMember(object, "size");
    const std::optional<QString> sha256 = textMember(object, "sha256");
    const std::optional<int> mode = modeMember(object);
    // Upper-case digits are refused here, unlike in the release feed, which lowers them. An absent
    // mode has its default by now, so only a mistyped one fails.
    if (!size || *size > kMaxListedFileSize || !sha256 || !isSha256Text(sha256->toLatin1()) || !mode) {
        return makeError("file list entry '{}' needs a size and sha256", entry.path.toStdString());
    }
    entry.size = *size;
    entry.sha256 = sha256->toLatin1();
    entry.mode = *mode;
    return entry;
}

} // namespace

Result<std::vector<FileEntry>> parseFileList(QByteArrayView bytes)
{
    const Result<Json> document = parseJson(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
    if (!document || !isFileListHeader(*document)) {
        return makeError("not a Orvane file list");
    }
    const Json* files = jsonMember(*document, kFilesKey);
    // The limit is checked before the reserve below, so a huge list cannot claim memory first. An
    // empty list is accepted.
    if (files == nullptr || !files->is_array() || files->size() > kMaxFileListEntries) {
        return makeError("file list has no files");
    }
    std::vector<FileEntry> entries;
    entries.reserve(files->size());
    for (const Json& object : *files) {
        Result<FileEntry> entry = readEntry(object);
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        // Entries keep the document's order, and repeated paths are not merged or refused.
        entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace orvane::launcher
