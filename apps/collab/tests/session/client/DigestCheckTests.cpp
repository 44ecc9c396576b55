// The window's side of the digest comparison: the hashing runs on a thread of its
// own, a document hashed before is compared at once, and of the digests that come
// while one is hashed only the newest is compared next.

#include "client/DigestCheck.h"

#include <memory>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CollabTestEnvironment.h"
#include "wire/SceneDigest.h"

namespace orvane::collab::digest_check_tests {

using Json = nlohmann::json;

struct Verdict {
    unsigned long long seq;
    DigestCheck::Document document;
    bool same;
};

class DigestCheckTest : public test::SettingsTest {
protected:
    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return !check_.busy(); }, 10'000);
    }

    std::vector<Verdict> verdicts_;
    DigestCheck check_{[this](unsigned long long seq, const DigestCheck::Document& document, bool same) {
        verdicts_.push_back({seq, document, same});
    }};
};

TEST_F(DigestCheckTest, HashesEachDocumentOnceAndComparesOnlyTheNewestThatWaited)
{
    const auto first = std::make_shared<const Json>(Json{{"name", "Main"}, {"entities", Json::array()}});
    const QString firstDigest = sceneDigest(*first);

    // A new document: the verdict comes from the event loop.
    check_.compare(4, first, firstDigest);
    EXPECT_TRUE(check_.busy());
    EXPECT_TRUE(verdicts_.empty());
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(verdicts_.size(), 1u);
    EXPECT_EQ(verdicts_[0].seq, 4u);
    EXPECT_EQ(verdicts_[0].document, first);
    EXPECT_TRUE(verdicts_[0].same);

    // The same document again: compared at once with what was hashed.
    check_.compare(5, first, QStringLiteral("00000000000000000000"));
    EXPECT_FALSE(check_.busy());
    ASSERT_EQ(verdicts_.size(), 2u);
    EXPECT_FALSE(verdicts_[1].same);

    // An equal document that is another one is hashed for itself; of the two that
    // come meanwhile only the newer is compared.
    const auto second = std::make_shared<const Json>(*first);
    check_.compare(6, second, firstDigest);
    check_.compare(7, second, QStringLiteral("11111111111111111111"));
    check_.compare(8, second, firstDigest);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(verdicts_.size(), 4u);
    EXPECT_EQ(verdicts_[2].seq, 6u);
    EXPECT_TRUE(verdicts_[2].same);
    EXPECT_EQ(verdicts_[3].seq, 8u);
    EXPECT_TRUE(verdicts_[3].same);
}

} // namespace orvane::collab::digest_check_tests
