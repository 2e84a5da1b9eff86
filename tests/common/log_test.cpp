#include "korvanta/common/log.h"

#include <gtest/gtest.h>

namespace {

#if !defined(KORVANTA_DEBUG_LOG)
TEST(LogTest, ReleaseBuildsEvaluateNothing) {
    int evaluations = 0;
    KORVANTA_LOG("Factory::load host: %d", ++evaluations);
    EXPECT_EQ(evaluations, 0);
}
#endif

}  // namespace
