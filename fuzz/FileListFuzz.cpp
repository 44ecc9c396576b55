// Arbitrary bytes as a file list: reading must give an error or a list whose every
// path and link is a safe name and whose files have a size and a lower-case SHA-256;
// such a list is written and read back unchanged. Never a crash or an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArrayView>

#include <orvane/launcher/FileList.h>
#include <orvane/launcher/SafeEntryName.h>

namespace {

using namespace orvane::launcher;

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool isLowerHex(const QByteArray& text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return text.size() == 64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entries = parseFileList(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!entries) {
        require(!entries.error().message.empty());
        return 0;
    }
    require(entries->size() <= kMaxFileListEntries);
    for (const FileEntry& entry : *entries) {
        require(isSafeEntryName(entry.path));
        require(entry.mode >= 0 && entry.mode <= 0777);
        if (entry.isLink()) {
            require(isSafeEntryName(entry.link) && entry.size == 0 && entry.sha256.isEmpty());
        } else {
            require(entry.size <= kMaxListedFileSize && isLowerHex(entry.sha256));
        }
    }
    const auto again = parseFileList(fileListJson(*entries));
    require(again.has_value() && *again == *entries);
    return 0;
}
