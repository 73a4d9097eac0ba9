#include <gtest/gtest.h>
#include "x12out/config.hpp"
TEST(X, Y) {}
