#pragma once

// Version folders as an installation leaves them, for tests of the installed
// editors: an install record and an executable script that prints its banner.

#include <filesystem>
#include <string>

#include <orvane/test/Files.h>

namespace orvane::launcher {

inline void writeExecutable(const std::filesystem::path& file, const std::string& script)
{
    std::filesystem::create_directories(file.parent_path());
    test::writeFileBytes(file, script);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

// The record's JSON text as an installation writes it.
inline std::string installRecord(const std::string& version, const std::string& executable = "bin/orvane-editor")
{
    return R"({"executable": ")" + executable + R"(", "installedAt": "2024-05-01T12:30:00Z", "sha256": ")" +
           std::string(64, 'b') + R"(", "source": "https://releases.example.com/)" + version +
           R"(.zip", "update": "full", "version": ")" + version + R"("})";
}

// <root>/<folder> with the record and bin/orvane-editor.
inline std::filesystem::path writeInstalledEditor(const std::filesystem::path& root, const std::string& folder,
                                                  const std::string& record)
{
    const std::filesystem::path dir = root / folder;
    writeExecutable(dir / "bin" / "orvane-editor", "#!/bin/sh\necho 'Orvane Engine " + folder + " (Release)'\n");
    test::writeFileBytes(dir / "orvane-install.json", record);
    return dir;
}

} // namespace orvane::launcher
