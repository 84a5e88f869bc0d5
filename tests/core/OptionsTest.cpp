/*
 * Holds the command-line parser, its help text and the README's table to one another. The option
 * names are read out of the help text; one test compares them with the README, another feeds each
 * to parseOptions. The remaining tests check parsed values and the exact error texts.
 */
#include "app/core/Options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using cpr::parseOptions;

namespace {

// The options --help lists, each as it is written there ("--window WxH").
std::vector<std::string> helpOptions() {
    std::vector<std::string> out;
    std::istringstream lines(cpr::usage());
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  --")) continue;
        // The indent goes first, because the two spaces searched for next mark the end of the
        // option and would otherwise be found at 0. The single space in "--window WxH" does not
        // end it.
        line = line.substr(2);
        out.push_back(line.substr(0, line.find("  ")));
    }
    return out;
}

// The options of the README's table under "How to use it", written as in its first column.
std::vector<std::string> readmeOptions() {
    std::ifstream file(std::filesystem::path(CPR_SOURCE_DIR) / "README.md");
    std::vector<std::string> out;
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        // Each second-level heading switches the section on or off; deeper headings such as "### "
        // leave it as it is.
        if (line.starts_with("## ")) inSection = line == "## How to use it";
        if (!inSection || !line.starts_with("| `--")) continue;
        // Skips the three characters before the option and stops at its closing backtick: in "|
        // `--help` |" that is found at 9, leaving 6 characters.
        std::string option = line.substr(3, line.find("` |") - 3);
        // A bar inside a Markdown table cell is written escaped, while the help text has it plain.
        for (std::size_t bar; (bar = option.find("\\|")) != std::string::npos;)
            option.replace(bar, 2, "|");
        out.push_back(option);
    }
    return out;
}

}  // namespace

TEST(Options, TheReadmeTableListsWhatHelpListsInItsOrder) {
    const std::vector<std::string> help = helpOptions();
    // Stops here if the help text was not understood, since front and back need a non-empty list.
    ASSERT_GT(help.size(), 10u);
    EXPECT_EQ(help.front(), "--headless");
    EXPECT_EQ(help.back(), "--help");
    EXPECT_EQ(readmeOptions(), help);
}

TEST(Options, EveryOptionHelpListsIsUnderstood) {
    for (const std::string& option : helpOptions()) {
        std::vector<std::string> args;
        std::istringstream words(option);
        for (std::string word; words >> word;)
            args.push_back(word);
        // Replaces the placeholder from the help text with a value the option accepts; options
        // without one are passed alone.
        if (args.size() > 1)
            args[1] = args[0] == "--window"        ? "800x600"
                      : args[0] == "--after"       ? "100"
                      : args[0] == "--platform"    ? "ios"
                      : args[0] == "--environment" ? "device"
                                                   : "x";
        std::string error;
        EXPECT_TRUE(parseOptions(args, error)) << option << ": " << error;
    }
}

TEST(Options, ParsesEveryValueOption) {
    std::string error;
    auto o = parseOptions({"--script", "s.txt", "--locale", "zh-Hant-HK", "--platform", "android",
                           "--window", "1024x768", "--after", "1500", "--trace", "scene,sound"},
                          error);
    ASSERT_TRUE(o) << error;
    // Headless is on although --headless was not among the arguments.
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->locale, "zh-Hant-HK");
    EXPECT_EQ(o->windowWidth, 1024);
    EXPECT_EQ(o->windowHeight, 768);
    EXPECT_EQ(o->after, 1500);
}

// "-5" is taken as the value of --after and refused by that option's own message, not reported as
// an unknown option.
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
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, error));
        EXPECT_EQ(error, c.error);
    }
}
