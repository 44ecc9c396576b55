#pragma once

// Files the code editor cannot write or read, for root as for anyone else: the
// permission bits stop other users, and a file size limit (or a folder in the file's
// place) does the same for root, whom the bits do not stop.

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QString>

#include <orvane/appcommon/PathText.h>
#include <orvane/test/Files.h>

namespace orvane::editor::codetest {

inline QString qpath(const std::filesystem::path& path)
{
    return app::toQString(path);
}

// While it lives, no file in `folder` can be written (a write past 8 bytes fails).
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder))
    {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous_;
        small.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~UnwritableFolder()
    {
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::filesystem::path folder_;
    rlimit previous_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

// Something at `path` that exists but cannot be read as a file: a file of `bytes`
// without read permission, or for root a folder. `intact` tells whether it is still
// as made.
class UnreadableFile {
public:
    UnreadableFile(std::filesystem::path path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes))
    {
        if (::geteuid() == 0) {
            std::filesystem::create_directory(path_);
            return;
        }
        test::writeFileBytes(path_, bytes_);
        std::filesystem::permissions(path_, std::filesystem::perms::none);
    }
    ~UnreadableFile()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool intact() const
    {
        if (::geteuid() == 0) {
            return std::filesystem::is_directory(path_) && std::filesystem::is_empty(path_);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
        const bool same = test::readFileBytes(path_) == bytes_;
        std::filesystem::permissions(path_, std::filesystem::perms::none);
        return same;
    }

private:
    std::filesystem::path path_;
    std::string bytes_;
};

} // namespace orvane::editor::codetest
