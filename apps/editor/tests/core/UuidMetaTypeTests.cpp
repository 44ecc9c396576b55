// Identifiers travel through Qt as themselves: in a QVariant (item-view roles, signal
// spies) under their own type name.

#include <QMetaType>
#include <QVariant>

#include <gtest/gtest.h>

#include <orvane/editor/UuidMetaType.h>

namespace orvane::editor {
namespace {

TEST(UuidMetaType, RoundTripsThroughVariants)
{
    const Uuid id(0x1234abcdULL);
    const QVariant variant = QVariant::fromValue(id);
    EXPECT_EQ(variant.metaType(), QMetaType::fromType<Uuid>());
    EXPECT_EQ(variant.value<Uuid>(), id);
    EXPECT_NE(variant, QVariant::fromValue(Uuid(7)));
    EXPECT_STREQ(QMetaType::fromType<Uuid>().name(), "orvane::Uuid");
}

} // namespace
} // namespace orvane::editor
