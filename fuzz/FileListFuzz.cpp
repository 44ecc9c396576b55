// Arbitrary bytes as a file list: reading must give an error or a list whose every
// path and link is a safe name and whose files have a size and a lower-case SHA-256;
// such a list is written and read back unchanged. Never a crash or an exception.

#include <cstddef>
#include <cstdint>

#include <QByteArrayView>

#include <orvane/launcher/FileList.h>
#include <orvane/launcher/SafeEntryName.h>

#include "LauncherChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane::launcher;
    using orvane::fuzz::isSha256Text;
    using orvane::fuzz::require;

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
            require(entry.size <= kMaxListedFileSize && isSha256Text(entry.sha256));
        }
    }
    const auto again = parseFileList(fileListJson(*entries));
    require(again.has_value() && *again == *entries);
    return 0;
}
