#pragma once

// A temporary recent-projects registry over descriptors written by hand, so a test
// chooses names, engine versions, open times and damage freely.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/project/ProjectRegistry.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::app {

struct RecentProjectSpec {
    std::string folder;        // under the temporary folder
    std::string file;          // descriptor file name
    std::string registryName;  // name recorded in the registry, may be empty
    std::int64_t lastOpened = 0;
    std::string engineVersion; // written to the descriptor
    bool onDisk = true;        // false: only the registry knows it
    std::string rawDescriptor; // when set, written instead of a valid descriptor
};

class RecentProjects {
public:
    explicit RecentProjects(const std::vector<RecentProjectSpec>& projects) : registry_(dir_.path() / "recent.json")
    {
        nlohmann::json list = nlohmann::json::array();
        for (const RecentProjectSpec& project : projects) {
            const std::filesystem::path descriptor = dir_.path() / project.folder / project.file;
            if (project.onDisk) {
                std::filesystem::create_directories(descriptor.parent_path());
                const nlohmann::json document{{"format", "orvane.project"},
                                              {"version", 1},
                                              {"name", "Disk_" + project.folder},
                                              {"description", "About " + project.folder},
                                              {"engineVersion", project.engineVersion},
                                              {"created", 1700000000}};
                test::writeFileBytes(descriptor,
                                     project.rawDescriptor.empty() ? document.dump() : project.rawDescriptor);
            }
            list.push_back(
                {{"path", descriptor.string()}, {"name", project.registryName}, {"lastOpened", project.lastOpened}});
        }
        test::writeFileBytes(registry_.storageFile(), nlohmann::json{{"projects", list}}.dump());
        EXPECT_TRUE(registry_.load());
    }

    std::filesystem::path descriptor(const RecentProjectSpec& project) const
    {
        return dir_.path() / project.folder / project.file;
    }
    const std::filesystem::path& root() const { return dir_.path(); }
    ProjectRegistry& registry() { return registry_; }

private:
    test::TempDir dir_;
    ProjectRegistry registry_;
};

} // namespace orvane::app
