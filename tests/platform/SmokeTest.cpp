/*
 * Checks that KQ715_LOOPBACK_ONLY is set to exactly "1" in the test process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(TestMain, LoopbackGuardIsOn) {
    const char* v = std::getenv("KQ715_LOOPBACK_ONLY");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "1");
}
