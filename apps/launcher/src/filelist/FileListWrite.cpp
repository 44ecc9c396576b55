#include <orvane/launcher/FileList.h>

#include <nlohmann/json.hpp>

#include "FileListFormat.h"

namespace orvane::launcher {

QByteArray fileListJson(const std::vector<FileEntry>& entries)
{
    using Json = nlohmann::json;
    Json files = Json::array();
    for (const FileEntry& entry : entries) {
        if (entry.isLink()) {
            files.push_back({{"path", entry.path.toStdString()}, {"link", entry.link.toStdString()}});
        } else {
            files.push_back({{"path", entry.path.toStdString()},
                             {"size", entry.size},
                             {"sha256", entry.sha256.toStdString()},
                             {"mode", entry.mode}});
        }
    }
    const Json document = {
        {kFilesKey, std::move(files)}, {kFormatKey, kFileListFormat.toStdString()}, {kVersionKey, kFileListVersion}};
    // nlohmann's objects keep their keys sorted; a hash that is not UTF-8 cannot
    // make the writer throw.
    constexpr int kIndent = 1;
    return QByteArray::fromStdString(document.dump(kIndent, ' ', false, Json::error_handler_t::replace));
}

} // namespace orvane::launcher
