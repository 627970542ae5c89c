// The application's options: both spellings of a value, help and version, and errors that
// name the option they are about.
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcome = host::CommandLine::Outcome;

// Takes the arguments without the program's name and puts it in front, as main would receive them.
// The pointers in argv lead into args, which is gone once this returns, so the result must not
// depend on them afterwards.
host::CommandLine parse(std::vector<std::string> args) {
    // Has to come before the pointers are collected: inserting at the front moves the strings, and
    // a c_str() taken earlier would no longer be valid.
    args.insert(args.begin(), "rizare");
    // No null pointer ends this array, unlike main's, so the count passed along is its only bound.
    // With no arguments the count is 1.
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return host::CommandLine::parse(static_cast<int>(argv.size()), argv.data(), "rizare 1.2 (34)");
}

TEST(CommandLine, ValuesInEitherSpelling) {
    struct Case {
        std::vector<std::string> args;
        std::string device;
        // Empty when the option is not given, which is kept apart from a given 1.
        std::optional<double> scale;
        bool headless;
        std::string language, dataDir, trace, output;
    };
    // The first row fixes the defaults. The others give values after "=" and as the next argument,
    // also mixed in one line, and the last keeps a space inside a value.
    const Case cases[] = {
        {{}, "phone", std::nullopt, false, "", "", "", ""},
        {{"--scale", "1"}, "phone", 1.0, false, "", "", "", ""},
        {{"--scale=1"}, "phone", 1.0, false, "", "", "", ""},
        {{"--scale=2", "--device", "tablet"}, "tablet", 2.0, false, "", "", "", ""},
        {{"--device=tall-phone", "--headless", "--language", "fr"},
         "tall-phone",
         std::nullopt,
         true,
         "fr",
         "",
         "",
         ""},
        {{"--data-dir", "/d", "--trace=t.trace", "--output", "o"},
         "phone",
         std::nullopt,
         false,
         "",
         "/d",
         "t.trace",
         "o"},
        {{"--data-dir=/a b"}, "phone", std::nullopt, false, "", "/a b", "", ""},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the joined arguments tell which one failed.
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        host::CommandLine line = parse(c.args);
        // Ends the whole test at the first row that does not parse, printing the parser's text;
        // later rows are then not run.
        ASSERT_EQ(line.outcome, Outcome::Run) << shown << line.text;
        const host::LaunchOptions& o = line.options;
        EXPECT_EQ(o.host.device, c.device) << shown;
        EXPECT_EQ(o.scale, c.scale) << shown;
        // The host's scale has no empty state: without the option it is 1.0, while the scale above
        // stays empty.
        EXPECT_EQ(o.host.scale, c.scale.value_or(1.0)) << shown;
        EXPECT_EQ(o.host.headless, c.headless) << shown;
        EXPECT_EQ(o.language, c.language) << shown;
        EXPECT_EQ(o.dataDir, c.dataDir) << shown;
        EXPECT_EQ(o.trace, c.trace) << shown;
        EXPECT_EQ(o.output, c.output) << shown;
        // No row gives a window size, so it has to stay empty in each of them; a given one is
        // checked below.
        EXPECT_FALSE(o.host.windowSize) << shown;
    }
    // A scale of 2 beside the size must not change it: the result stays 600 by 800, not 1200 by
    // 1600.
    host::CommandLine sized = parse({"--window-size", "600x800", "--scale=2"});
    ASSERT_EQ(sized.outcome, Outcome::Run) << sized.text;
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the comma inside the braces.
    EXPECT_EQ(sized.options.host.windowSize, (host::PixelSize{600, 800}));
}

TEST(CommandLine, ErrorsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Covers a value outside the choices, a missing one, an empty one after "=", an unknown
    // option, a stray word, a value for a switch that takes none, and sizes without a height, with
    // a zero or with trailing letters.
    const Case cases[] = {
        {{"--scale=3"}, "--scale"},
        {{"--scale"}, "--scale"},
        {{"--device", "watch"}, "--device"},
        {{"--language=nl"}, "--language"},
        {{"--data-dir"}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--trace="}, "--trace"},
        {{"--colour"}, "--colour"},
        {{"extra"}, "extra"},
        {{"--headless=maybe"}, "--headless"},
        {{"--window-size=640"}, "--window-size"},
        {{"--window-size", "0x960"}, "--window-size"},
        {{"--window-size=640x960px"}, "--window-size"},
    };
    for (const Case& c : cases) {
        host::CommandLine line = parse(c.args);
        // Labels the failure with the first argument, so a row here needs at least one; front() on
        // an empty vector is undefined.
        EXPECT_EQ(line.outcome, Outcome::Error) << c.args.front();
        // Looks only for the name somewhere in the text, so the wording around it may change
        // freely.
        EXPECT_NE(line.text.find(c.named), std::string::npos) << c.args.front() << ": " << line.text;
    }
}

// Each in the words of what was given: an option given more than once (one of its values
// would be dropped without a word), or a folder for the demonstration's pictures where a URL
// goes to a window. What is quoted from the arguments is shown escaped.
TEST(CommandLine, WhatIsWrongIsSaidInTheWordsGiven) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // Equal values still count as a repetition, and "-h" counts as "--help". The escape character
    // goes in as one raw byte and is expected back as the four characters \x1b.
    const Case cases[] = {
        {{"--scale", "1", "--scale=2"}, "--scale: given twice (\"1\", then \"2\"); give it once"},
        {{"--data-dir", "/a", "--data-dir", "/a"},
         "--data-dir: given twice (\"/a\", then \"/a\"); give it once"},
        {{"--language=de", "--language", "fr", "--language", "de"},
         "--language: given 3 times (\"de\", \"fr\", then \"de\"); give it once"},
        {{"--headless", "--scale=2", "--headless"}, "--headless: given twice; give it once"},
        {{"--trace", "a\x1b[2J", "--trace", "b"},
         "--trace: given twice (\"a\\x1b[2J\", then \"b\"); give it once"},
        // Help and version are no exception, in either spelling, nor do they excuse another.
        {{"--help", "--help"}, "--help: given twice; give it once"},
        {{"-h", "--scale=1", "--help"}, "--help: given twice; give it once"},
        {{"--version", "--version"}, "--version: given twice; give it once"},
        {{"--version", "--scale=1", "--scale=2"}, "--scale: given twice (\"1\", then \"2\"); give it once"},
        // The second has no value: that is what is wrong with it.
        {{"--scale", "1", "--scale"}, "--scale: needs a value (1|2)"},
        {{"--output", "/o", "x://a"},
         "--output: the folder counts only for the demonstration, and a URL is handed to a window"},
    };
    for (const Case& c : cases) {
        host::CommandLine line = parse(c.args);
        EXPECT_EQ(line.outcome, Outcome::Error) << c.text;
        // Compares the whole text, so a change of a single word in a message has to be made here
        // too.
        EXPECT_EQ(line.text, c.text);
    }
}

// As a desktop's URL handler passes it ("rizare -- %u"), or typed.
TEST(CommandLine, AURLToHandToTheApplication) {
    struct Case {
        std::vector<std::string> args;
        std::string url;
    };
    // An option is still read after the URL, as the last row shows, and "--" itself is not taken
    // for the URL.
    const Case cases[] = {
        {{}, ""},
        {{"mfpzelvorrizare://authorize?code=c&state=s"}, "mfpzelvorrizare://authorize?code=c&state=s"},
        {{"--data-dir", "/d", "--", "ad.com.zelvor.rizare://launch?ADXID=1"},
         "ad.com.zelvor.rizare://launch?ADXID=1"},
        {{"fb1pro://authorize#access_token=t", "--headless"}, "fb1pro://authorize#access_token=t"},
    };
    for (const Case& c : cases) {
        host::CommandLine line = parse(c.args);
        ASSERT_EQ(line.outcome, Outcome::Run) << line.text;
        EXPECT_EQ(line.options.url, c.url);
    }
    // Here the url field holds a part of the expected message instead. A scheme may not start with
    // a digit, a space is refused, a second URL is one too many, and after "--" even "--scale=2"
    // is no longer an option.
    const Case errors[] = {
        {{"extra"}, "\"extra\" is not a URL"},
        {{"1x://a"}, "\"1x://a\" is not a URL"},
        {{"x://a b"}, "\"x://a b\" is not a URL"},
        {{"x://a", "y://b"}, "unexpected argument \"y://b\""},
        {{"--", "--scale=2"}, "\"--scale=2\" is not a URL"},
    };
    for (const Case& c : errors) {
        host::CommandLine line = parse(c.args);
        EXPECT_EQ(line.outcome, Outcome::Error) << c.args.front();
        EXPECT_NE(line.text.find(c.url), std::string::npos) << line.text;
    }
}

TEST(CommandLine, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        // A valid option before the flag does not keep help from being the outcome.
        host::CommandLine help = parse({"--scale=2", flag});
        EXPECT_EQ(help.outcome, Outcome::Help) << flag;
        // The help has to mention the environment variables and the signal as well as the options;
        // a name dropped from its text fails here.
        for (const char* option :
             {"--device", "--scale", "--window-size", "--language", "--data-dir", "--trace", "--headless",
              "--output", "--version", "URL", "RIZARE_AUDIO", "RIZARE_DATA_DIR", "RIZARE_CONFIG",
              "RIZARE_REQUEST_TIMEOUT", "RIZARE_DISPLAY_TIMEOUT", "RIZARE_DEMO_STOP_AFTER", "SIGHUP"})
            EXPECT_NE(help.text.find(option), std::string::npos) << option;
        // The demonstration leaves the user's data alone unless told otherwise.
        EXPECT_NE(help.text.find("never"), std::string::npos);
    }
    host::CommandLine version = parse({"--version"});
    EXPECT_EQ(version.outcome, Outcome::Version);
    // The version given to parse() comes back unchanged, with a line end added.
    EXPECT_EQ(version.text, "rizare 1.2 (34)\n");
}

} // namespace
