// Material entries of the asset library: one per reference text, compared with the
// file at most every half second on the library's steady clock (a test clock here).

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>

#include <atomic>
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Gives each test its own folder, log capture, clock and library. Two times are kept apart:
// advance() moves the clock that decides when the library looks at the file, and touch() sets the
// write time that tells it whether the file changed.
class AssetLibraryMaterials : public ::testing::Test {
protected:
    void advance(std::chrono::milliseconds time) { now_ += std::chrono::nanoseconds(time).count(); }

    // Saves a material of this base colour with a write time `age` after a fixed
    // start, so a rewrite is seen as a change however quickly it follows.
    void save(const glm::vec3& color, std::chrono::seconds age)
    {
        MaterialAsset material;
        material.baseColor = color;
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(saveMaterial(material, file_).has_value());
        // Has to come after saving, which would otherwise leave the current time on the file.
        touch(age);
    }

    void writeBroken(std::chrono::seconds age)
    {
        std::filesystem::create_directories(file_.parent_path());
        test::writeFileBytes(file_, "{ not json");
        touch(age);
    }

    void touch(std::chrono::seconds age)
    {
        // Only differences between write times matter here. 400000 hours are 1.44e18 nanoseconds,
        // which still fits a signed 64-bit count (about 9.2e18).
        std::filesystem::last_write_time(file_, std::filesystem::file_time_type(std::chrono::hours(400000) + age));
    }

    std::size_t warnings() const { return log_.count(LogLevel::Warn, "Assets"); }

    static constexpr const char* kReference = "Materials/wall.omat";
    const glm::vec3 red{1.0f, 0.0f, 0.0f};
    const glm::vec3 blue{0.0f, 0.0f, 1.0f};

    test::TempDir project_;
    // Built from project_, so it must be declared after it.
    std::filesystem::path file_ = project_ / kReference;
    test::LogCapture log_;
    std::atomic<std::int64_t> now_{1'000'000'000};
    // Declared last because its clock callback reads now_ and its root is the project folder.
    // Being destroyed first, it never outlives either of them.
    AssetLibrary library_{project_.path(), {.jobs = nullptr, .steadyNanoseconds = [this] { return now_.load(); }}};
};

TEST_F(AssetLibraryMaterials, EmptyReferenceIsNoMaterialAndNoMessage)
{
    EXPECT_EQ(library_.material(""), nullptr);
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(AssetLibraryMaterials, MissingFileIsReportedOnceAndLoadedAtTheFirstCheckAfterItAppears)
{
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(log_.texts(LogLevel::Warn), std::vector<std::string>{"material Materials/wall.omat not found"});
    // This moves past the half second, so the file is looked for again; the repeated miss adds no
    // second warning.
    advance(600ms);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(warnings(), 1u);

    std::filesystem::create_directories(file_.parent_path());
    save(red, 1s);
    // The last check was at 600 ms. This lookup falls at 700 ms and the next at 1100 ms, exactly
    // half a second after that check.
    advance(100ms);
    EXPECT_EQ(library_.material(kReference), nullptr) << "within half a second the file is not looked at";
    advance(400ms);
    const auto material = library_.material(kReference);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->baseColor, red);
}

TEST_F(AssetLibraryMaterials, RewrittenFileIsReturnedInItsNewFormHalfASecondAfterTheLastCheck)
{
    save(red, 1s);
    const auto first = library_.material(kReference);
    ASSERT_NE(first, nullptr);

    save(blue, 2s);
    // The limit is inclusive: 499 ms is too early and 500 ms is enough. The early lookup must not
    // restart the interval, or the next one would come only 1 ms into it.
    advance(499ms);
    EXPECT_EQ(library_.material(kReference), first);
    advance(1ms);
    const auto second = library_.material(kReference);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->baseColor, blue);
    EXPECT_EQ(first->baseColor, red) << "holders of the old record keep it";

    advance(600ms);
    // Comparing pointers shows that the record was kept; an equal copy from a second read would
    // fail here.
    EXPECT_EQ(library_.material(kReference), second) << "an unchanged file is not read again";
}

TEST_F(AssetLibraryMaterials, BrokenFileIsNotReadAgainUntilItsWriteTimeChanges)
{
    writeBroken(1s);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(warnings(), 1u);

    // A valid file under the same write time is not looked at.
    save(red, 1s);
    // Long enough for a new check, so it is the unchanged write time that keeps the file from
    // being read.
    advance(600ms);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(warnings(), 1u);

    // Each change that still fails is reported again.
    writeBroken(2s);
    advance(600ms);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(warnings(), 2u);

    save(red, 3s);
    advance(600ms);
    ASSERT_NE(library_.material(kReference), nullptr);
}

TEST_F(AssetLibraryMaterials, ReloadReadsTheFileAtOnce)
{
    save(red, 1s);
    ASSERT_NE(library_.material(kReference), nullptr);
    save(blue, 2s);
    // Well inside the half second, so only the explicit reload can bring the new colour.
    advance(100ms);
    library_.reloadMaterial(kReference);
    const auto material = library_.material(kReference);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->baseColor, blue);
}

TEST_F(AssetLibraryMaterials, EachReferenceTextIsItsOwnEntry)
{
    save(red, 1s);
    const auto plain = library_.material(kReference);
    // Both texts name the same file, but the material cache is keyed by the text as given. The
    // records are therefore equal in content and separate in memory.
    const auto dotted = library_.material("Materials/./wall.omat");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dotted, nullptr);
    EXPECT_NE(plain, dotted);
    EXPECT_EQ(*plain, *dotted);
}

TEST_F(AssetLibraryMaterials, LoadedAgainWhenItsReferenceResolvesAgain)
{
    save(red, 1s);
    ASSERT_NE(library_.material(kReference), nullptr);

    library_.setRoot("");
    // Changing the root alone does not show at once; the entry is resolved again at its next
    // check.
    advance(600ms);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(log_.texts(LogLevel::Warn),
              std::vector<std::string>{"no project root set to resolve 'Materials/wall.omat'"});

    // The file's write time is the one seen before; it must be read all the same.
    library_.setRoot(project_.path());
    advance(600ms);
    ASSERT_NE(library_.material(kReference), nullptr);
}

TEST_F(AssetLibraryMaterials, OnlyRegularFilesAreRead)
{
    std::filesystem::create_directories(file_.parent_path());
    // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to
    // be tested before the open; otherwise this test would hang.
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    EXPECT_EQ(library_.material(kReference), nullptr);
    EXPECT_EQ(log_.texts(LogLevel::Warn),
              std::vector<std::string>{fmt::format("'{}' is not a regular file", file_.string())});
}

} // namespace
} // namespace orvane
