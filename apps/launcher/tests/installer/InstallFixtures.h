#pragma once

// Version folders as an installation leaves them, for tests of the installed
// editors: an install record and an executable script that prints its banner.

#include <filesystem>
#include <string>

#include <orvane/test/EditorPackage.h>
#include <orvane/test/Files.h>

namespace orvane::launcher {

using test::writeExecutable;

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
    writeExecutable(dir / "bin" / "orvane-editor", test::editorScript(folder));
    test::writeFileBytes(dir / "orvane-install.json", record);
    return dir;
}

} // namespace orvane::launcher
