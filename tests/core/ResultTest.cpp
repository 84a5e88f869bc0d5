/*
 * Checks both outcomes of Result, for a string and for void: a success converts to true and
 * carries no fault, while a failure converts to false and gives back its fault and message
 * unchanged.
 */
#include "app/core/Result.hpp"

#include <gtest/gtest.h>

#include <string>

using cpr::Fault;
using cpr::Result;

TEST(Result, HoldsTheValueOrTheFailureWithItsReason) {
    Result<std::string> found = std::string("record");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "record");
    EXPECT_EQ(found->size(), 6u);
    EXPECT_EQ(found.fault(), std::nullopt);
    EXPECT_EQ(found.value_or("fallback"), "record");

    auto missing = Result<std::string>::failure(Fault::NotFound, "cannot open a.txt");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.fault(), Fault::NotFound);
    EXPECT_EQ(missing.error().message, "cannot open a.txt");
    EXPECT_EQ(missing.value_or("fallback"), "fallback");

    // This comes last because calling value() on an rvalue may take the string out of found, which
    // the checks above still read.
    std::string moved = std::move(found).value();
    EXPECT_EQ(moved, "record");
}

TEST(Result, AVoidResultIsSuccessUnlessItSaysWhy) {
    EXPECT_TRUE(Result<void>::success());
    EXPECT_EQ(Result<void>().fault(), std::nullopt);
    auto refused = Result<void>::failure(Fault::WriteFailed, "disk full");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.fault(), Fault::WriteFailed);
    EXPECT_EQ(refused.error().message, "disk full");
}
