// Bytes from a session peer as asset data. The same input is read three ways, none of
// which may crash: as the text of a glTF model (gltfDependencies), as an entity record
// and a scene document (the referenced files must be non-empty, free of "#" and listed
// once), and as a stream of frames whose chunks go to a receiver rooted in a
// temporary folder. The receiver must only ever write below <root>/Content, must leave
// no ".part" file once it is gone, and every file it completes must have the size its
// chunks announced.
//
// Input: byte 0, when odd, makes the receiver expect every chunk's path as it arrives
// (so hostile paths reach the file system); otherwise it expects two fixed paths. The
// rest is the stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "assets/AssetDependencies.h"
#include "assets/AssetReceiver.h"
#include "wire/Frame.h"
#include "wire/FrameReader.h"

namespace {

namespace fs = std::filesystem;
using orvane::collab::AssetReceiver;

void checkFileList(const std::vector<std::string>& files)
{
    std::set<std::string> seen;
    for (const std::string& file : files) {
        if (file.empty() || file.find('#') != std::string::npos || !seen.insert(file).second) {
            std::abort();
        }
    }
}

// A temporary project folder for the whole run, removed when the program exits.
const fs::path& projectRoot()
{
    static const QTemporaryDir folder;
    static const fs::path root = folder.path().toStdString();
    if (!folder.isValid()) {
        std::abort();
    }
    return root;
}

// Every entry below the root must be Content or inside it, and no ".part" may remain.
void checkProjectAndClear(const std::map<QString, std::uint64_t>& completed)
{
    const fs::path& root = projectRoot();
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path relative = fs::relative(it->path(), root);
        if (*relative.begin() != "Content" || it->path().extension() == ".part") {
            std::abort();
        }
    }
    for (const auto& [path, size] : completed) {
        const fs::path file = root / path.toStdString();
        if (fs::is_regular_file(fs::symlink_status(file)) && fs::file_size(file) != size) {
            std::abort();
        }
    }
    fs::remove_all(root / "Content", error);
}

void receiveChunks(const QByteArray& stream, bool expectEveryPath)
{
    std::map<QString, std::uint64_t> completed;
    {
        AssetReceiver receiver(QString::fromStdString(projectRoot().string()));
        receiver.expect(QStringLiteral("Content/a.bin"));
        receiver.expect(QStringLiteral("Content/d/b.bin"));
        orvane::collab::FrameReader reader;
        reader.append(stream);
        while (auto frame = reader.next()) {
            if (frame->kind != static_cast<std::uint8_t>(orvane::collab::FrameKind::Chunk)) {
                continue;
            }
            const orvane::collab::AssetChunk& chunk = frame->chunk;
            if (expectEveryPath && !receiver.expecting(chunk.path)) {
                receiver.expect(chunk.path);
            }
            QString reason;
            const auto outcome = receiver.accept(chunk, &reason);
            if ((outcome == AssetReceiver::Outcome::Failed) == reason.isEmpty()) {
                std::abort();
            }
            if (outcome == AssetReceiver::Outcome::Complete) {
                completed.try_emplace(chunk.path, chunk.total);
            }
        }
    }
    checkProjectAndClear(completed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)orvane::collab::gltfDependencies(bytes);

    const nlohmann::json value = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                                       /*allow_exceptions=*/false, /*ignore_comments=*/false);
    checkFileList(orvane::collab::referencedAssetFiles(value));
    checkFileList(orvane::collab::referencedAssetFilesOfScene(value));

    receiveChunks(bytes.mid(1), (data[0] & 1) != 0);
    return 0;
}
