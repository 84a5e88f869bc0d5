#include "app/measure/Resampler.hpp"

#include <gtest/gtest.h>

TEST(Resampler, Placeholder) {}
