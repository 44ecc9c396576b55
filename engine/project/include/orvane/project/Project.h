#pragma once

// A game project: its folder on disk and the descriptor at the folder's top
// ("<name>.orvane", a JSON document of format "orvane.project"), held as a plain
// value that windows take over by move. It answers the standard folders inside the
// project, turns paths into project-relative text, checks project names, reads a
// descriptor from its file or from the project folder, writes it back atomically
// and creates new projects from templates.
//
// A loaded project always has a valid name (isValidName): the name later becomes
// folder and file names, so a descriptor naming anything else is refused.
// Nothing here throws: failures are error results, a failed load never gives a
// partly filled project, and a failed save leaves the previous file intact. Only
// create logs. Not thread-safe; distinct values are independent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <orvane/core/Error.h>
#include <orvane/core/FileStamp.h>
#include <orvane/project/Export.h>
#include <orvane/project/ProjectTemplate.h>

namespace orvane {

class ORVANE_PROJECT_API Project {
public:
    Project() = default;

    // 1 to 64 bytes of ASCII letters, digits, spaces, '-' and '_', neither starting
    // with a space or '.' nor ending with a space.
    static bool isValidName(std::string_view name);

    // Reads the descriptor at `path`, or the first "*.orvane" file (extension
    // compared case-sensitively) in the folder `path`. Errors:
    //   "no .orvane descriptor found in '<folder>'"
    //   the core's read error (a missing descriptor file included)
    //   "'<file>' is not a Orvane project descriptor" (not a JSON object, another
    //     "format", or a member of the wrong JSON type)
    //   "project '<file>' was saved by a newer engine (format <version>)"
    //   "project '<file>' has an invalid name "<name>": use letters, digits,
    //     spaces, '-' or '_' (max 64)" (the name quoted and escaped)
    static Result<Project> load(const std::filesystem::path& path);

    // Writes the descriptor (2-space indent, sorted keys, raw UTF-8, final line
    // feed) atomically to the file it was loaded from or created as, else to
    // descriptorPath(). "engineVersion" is written as the running engine's version;
    // the value held in memory stays. Refuses an invalid name or text that is not
    // valid UTF-8.
    Result<void> save() const;

    // The descriptor is the user's file too (another window, version control): reads
    // it again from its file, applies `change` to what it holds now, writes that and
    // takes it as this project's values, so a value someone else changed meanwhile
    // and `change` left alone is kept. The re-read and the write run under the
    // descriptor's lock (fs::FileLock, "<descriptor>.lock" beside it), so saves from
    // the hub and an editor at once both count; a lock not released in time fails the
    // save with its error. A descriptor that is gone or cannot be read is not written
    // again: its load error, and this project stays as it was.
    Result<void> saveChanges(const std::function<void(Project&)>& change);

    // Whether `relative`, a path inside the project folder `root`, is the lock file a
    // save of a descriptor takes: "<name>.orvane.lock", a regular file at the folder's
    // top beside a regular "<name>.orvane" (also one an older editor left there). It
    // holds nothing of the game, so exports and file lists leave it out; any other
    // "<file>.lock" is the user's own, even beside "<file>".
    static bool isDescriptorLockFile(const std::filesystem::path& root, const std::filesystem::path& relative);

    // Whether the descriptor's file is no longer as it was when this project read or
    // last wrote it: someone else changed, replaced or removed it.
    bool descriptorChangedOnDisk() const;
    // Takes the descriptor's values from its file again when it changed on disk: true
    // when it did. A descriptor that cannot be read now leaves this project as it
    // was and gives the load error.
    Result<bool> reloadIfChangedOnDisk();

    // Whether the descriptor was last written by the running engine (a save writes
    // the running engine's version).
    bool isCurrentEngineVersion() const;

    // Whether the default scene lies inside the project folder: a descriptor from
    // elsewhere may name an absolute path or climb out with "..", and every tool that
    // writes the default scene back refuses such a project.
    bool defaultSceneInProject() const;

    // Makes `folder` a new project from a template: the folder must not exist or be
    // empty; lays out "Content/Scenes" and "Saved", writes the template's scripts to
    // "Scripts", its starter scene to the default scene and the descriptor. Nothing
    // is written when the name or the folder is refused; a later failure leaves
    // what was made so far.
    static Result<Project> create(const std::filesystem::path& folder, const std::string& name, ProjectTemplate templ);

    // Absolute and lexically normalised once loaded or created.
    const std::filesystem::path& rootDir() const { return rootDir_; }
    // The file this project was read from or created as; empty for a default value.
    const std::filesystem::path& descriptorFile() const { return descriptorFile_; }
    const std::string& name() const { return name_; }
    const std::string& description() const { return description_; }
    // As read from the descriptor (the running engine's for a new project).
    const std::string& engineVersion() const { return engineVersion_; }
    // Relative to rootDir(), with forward slashes.
    const std::string& defaultScene() const { return defaultScene_; }
    // Seconds since 1970-01-01 00:00 UTC; 0 when not set.
    std::int64_t createdUnix() const { return created_; }

    // These neither check nor save.
    void setName(std::string name) { name_ = std::move(name); }
    void setDescription(std::string description) { description_ = std::move(description); }
    void setDefaultScene(std::string scene) { defaultScene_ = std::move(scene); }

    std::filesystem::path contentDir() const;    // rootDir / "Content"
    std::filesystem::path scenesDir() const;     // rootDir / "Content" / "Scenes"
    std::filesystem::path savedDir() const;      // rootDir / "Saved"
    std::filesystem::path thumbnailPath() const; // rootDir / "Saved" / "Thumbnail.png"
    std::filesystem::path descriptorPath() const; // rootDir / (name + ".orvane")
    std::filesystem::path defaultScenePath() const; // rootDir / defaultScene

    // `p` made absolute against the current folder, normalised and made relative to
    // rootDir(), with forward slashes. A path outside the project climbs with "..";
    // one that cannot be related to the root at all gives "".
    std::string relativePath(const std::filesystem::path& p) const;

private:
    std::filesystem::path rootDir_;
    std::filesystem::path descriptorFile_;
    std::string name_;
    std::string description_;
    std::string engineVersion_;
    std::string defaultScene_ = "Content/Scenes/Main.oscene";
    std::int64_t created_ = 0;
    fs::FileStamp descriptorStamp_; // taken just before the descriptor was read, or after it was written
};

} // namespace orvane
