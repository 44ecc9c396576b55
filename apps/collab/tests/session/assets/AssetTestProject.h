#pragma once

// A project folder for asset-transfer tests: files written and read by their
// project-relative paths, SHA-256 for comparing contents, and a listing of a folder
// tree for proving that nothing changed outside the project.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include "assets/AssetPath.h"

namespace orvane::collab::test {

inline QByteArray randomBytes(qsizetype size, std::uint32_t seed = 1)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

inline QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class AssetTestProject {
public:
    QString root() const { return QString::fromStdString(dir_.path().string()); }
    std::filesystem::path file(const QString& path) const { return dir_.path() / path.toStdString(); }

    void write(const QString& path, const QByteArray& bytes) const
    {
        std::filesystem::create_directories(file(path).parent_path());
        orvane::test::writeFileBytes(file(path), bytes.toStdString());
    }
    QByteArray read(const QString& path) const
    {
        return QByteArray::fromStdString(orvane::test::readFileBytes(file(path)));
    }
    bool exists(const QString& path) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(file(path)));
    }
    // Whether an unfinished download of the file lies beside it: a hidden file named
    // after it with the download prefix and a unique ending.
    bool partExists(const QString& path) const
    {
        const std::filesystem::path target = file(path);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
            if (entry.path().filename().string().starts_with(kDownloadPrefix + target.filename().string() + ".")) {
                return true;
            }
        }
        return false;
    }

private:
    orvane::test::TempDir dir_;
};

// Every entry below the folder with its size, in a stable order.
inline std::vector<std::string> listTree(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto size = entry.is_regular_file() ? std::to_string(entry.file_size()) : std::string("dir");
        entries.push_back(std::filesystem::relative(entry.path(), folder).string() + " " + size);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace orvane::collab::test
