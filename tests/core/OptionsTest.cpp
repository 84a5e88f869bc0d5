/*
 * Checks the command-line parser from both sides: a valid argument list gives filled options, and
 * a faulty one gives no result and an exact message in the error string.
 */
#include "app/core/Options.hpp"

#include <gtest/gtest.h>

using cpr::parseOptions;

TEST(Options, ParsesEveryValueOption) {
    std::string error;
    auto o = parseOptions({"--script", "s.txt", "--locale", "zh-Hant-HK", "--platform", "android",
                           "--window", "1024x768", "--after", "1500", "--trace", "scene,sound"},
                          error);
    ASSERT_TRUE(o) << error;
    // This is true although the list holds no argument of that name.
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->locale, "zh-Hant-HK");
    EXPECT_EQ(o->windowWidth, 1024);
    EXPECT_EQ(o->windowHeight, 768);
    EXPECT_EQ(o->after, 1500);
}

TEST(Options, BadInputIsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--script"}, "--script needs a value"},
        {{"--platform", "symbian"}, "--platform takes android or ios"},
        {{"--window", "wide"}, "--window takes WIDTHxHEIGHT, for example 1280x720"},
        {{"--after", "-5"}, "--after takes a time in milliseconds"},
    };
    // In the last case "-5" is taken as the value of --after, not as another option, so the
    // message concerns the time and not an unknown option.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, error));
        EXPECT_EQ(error, c.error);
    }
}
