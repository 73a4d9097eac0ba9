#include <gtest/gtest.h>
#include "x12in/loader.hpp"
TEST(Loader, Smoke) { EXPECT_FALSE(zq::x12in::loadBytes("hello", "x").x12); }
