#pragma once

// Editors as the release host publishes them, for tests of code that installs or
// registers editors (the launcher, the hub): the editor is a shell script that prints
// its version banner as a real editor answers --version, and a package is a zip of
// it with the executable bit set; an installed editor is that program in a version's
// folder beside its install record.

#include <filesystem>
#include <string>

#include <QByteArray>

#include <orvane/test/Files.h>
#include <orvane/test/RawZipWriter.h>

namespace orvane::test {

// What `orvane-editor --version` of that version prints.
inline std::string editorScript(const std::string& version)
{
    return "#!/bin/sh\necho 'Orvane Engine " + version + " (Release)'\n";
}

// Writes the script (with its folders) and makes it executable for its owner.
inline void writeExecutable(const std::filesystem::path& file, const std::string& script)
{
    std::filesystem::create_directories(file.parent_path());
    writeFileBytes(file, script);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

// The package of an editor of this version: bin/<executable> printing the banner
// and a data file, zipped at `scratch` and returned as bytes.
inline QByteArray editorPackage(const std::filesystem::path& scratch, const std::string& version,
                                const std::string& executable = "orvane-editor")
{
    writeZip(scratch, {fileEntry("bin/" + executable, editorScript(version), 0755),
                       fileEntry("data/engine.pak", "engine data of " + version)});
    return QByteArray::fromStdString(readFileBytes(scratch));
}

// An install record's JSON text as an installation writes it.
inline std::string installRecord(const std::string& version, const std::string& executable = "bin/orvane-editor")
{
    return R"({"executable": ")" + executable + R"(", "installedAt": "2024-05-01T12:30:00Z", "sha256": ")" +
           std::string(64, 'b') + R"(", "source": "https://releases.example.com/)" + version +
           R"(.zip", "update": "full", "version": ")" + version + R"("})";
}

// <root>/<folder> with `record` and bin/orvane-editor printing the folder's banner.
inline std::filesystem::path writeInstalledEditor(const std::filesystem::path& root, const std::string& folder,
                                                  const std::string& record)
{
    const std::filesystem::path dir = root / folder;
    writeExecutable(dir / "bin" / "orvane-editor", editorScript(folder));
    writeFileBytes(dir / "orvane-install.json", record);
    return dir;
}

// An editor of that version as the installer leaves it in `root`: its folder named
// after the version, holding bin/orvane-editor and the install record naming it.
inline void installEditor(const std::filesystem::path& root, const std::string& version)
{
    writeInstalledEditor(root, version, installRecord(version));
}

} // namespace orvane::test
