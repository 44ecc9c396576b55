#pragma once

// Names the launcher's main types without defining them, for headers that only pass
// them by pointer or reference. Declarations only: nothing to fail, nothing shared.

namespace orvane::launcher {

enum class Channel : int;

class EditorInstaller;
class EditorRegistry;
struct ExtractLimits;
struct ExtractStats;
struct FileEntry;
struct InstalledEditor;
struct PackageInfo;
struct ReleaseInfo;
struct ReleaseManifest;

} // namespace orvane::launcher
