#include "korvanta/common/math.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace korvanta::math {
namespace {

TEST(MathTest, ListFillsFromTheFirstComponentAndZeroesTheRest) {
    const float4 partial{1, 2};
    EXPECT_EQ(partial.x.get(), 1);
    EXPECT_EQ(partial.y.get(), 2);
    EXPECT_EQ(partial.z.get(), 0);
    EXPECT_EQ(partial.w.get(), 0);

    const float4 empty{};
    const float4 defaulted;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(empty.storage(i), 0) << i;
        EXPECT_EQ(defaulted.storage(i), 0) << i;
    }

    const float2 pair{3, 4};
    EXPECT_EQ(pair.storage(0), 3);
    EXPECT_EQ(pair.y, 4);
}

TEST(MathTest, TooLongListThrowsArmadillosLogicError) {
    try {
        const float3 v{1, 2, 3, 4};
        FAIL() << "no exception, made " << v.x.get();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Col::fixed: initialiser list is too long");
    }
}

TEST(MathTest, CopyIsBoundToItselfAndOutlivesTheSource) {
    auto source = std::make_unique<float3>(float3{1, 2, 3});
    float3 copy = *source;
    copy.x.set(5);
    EXPECT_EQ(source->x.get(), 1);
    EXPECT_EQ(source->storage(0), 1);
    source.reset();
    EXPECT_EQ(copy.x.get(), 5);  // would read freed memory if bound to the source
    EXPECT_EQ(copy.storage(0), 5);

    float3 assigned{9, 9, 9};
    assigned = copy;
    assigned.z = 7;
    EXPECT_EQ(copy.z.get(), 3);
    EXPECT_EQ(assigned.storage(2), 7);
    EXPECT_EQ(assigned.x.get(), 5);
}

TEST(MathTest, MovedAndReallocatedVectorsKeepTheirOwnBinding) {
    std::vector<float2> points;
    for (int i = 0; i < 20; ++i) points.push_back(float2{static_cast<float>(i), 0});  // reallocates
    for (int i = 0; i < 20; ++i) {
        points[i].y.set(static_cast<float>(-i));
        EXPECT_EQ(points[i].storage(1), -i);
        EXPECT_EQ(points[i].x.get(), i);
    }
}

TEST(MathTest, ReferenceWritesAreSeenByGetterAndStorage) {
    float4 v{1, 2, 3, 4};
    float& w = v.w.ref();
    w = 8;
    EXPECT_EQ(v.w.get(), 8);
    EXPECT_EQ(v.storage(3), 8);
    EXPECT_EQ(v[3], 8);
}

TEST(MathTest, ArmadilloArithmeticAppliesToTheStorage) {
    const float3 a{1, 2, 3};
    const float3 b{4, 5, 6};
    const float3 sum(a.storage + b.storage);
    EXPECT_EQ(sum.x.get(), 5);
    EXPECT_EQ(sum.z.get(), 9);
    EXPECT_FLOAT_EQ(arma::dot(a.storage, b.storage), 32);
    float total = 0;
    for (float c : a.storage) total += c;
    EXPECT_EQ(total, 6);
}

}  // namespace
}  // namespace korvanta::math
