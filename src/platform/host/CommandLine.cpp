/*
 * Turns the program's arguments into a CommandLine: an outcome, the text that goes with it and the
 * options to run with. CLI11 reads the arguments into LaunchOptions; after it come the rules it is
 * not told: repeated options, leftovers, empty paths, the form of a URL, a URL beside --output,
 * and the window's size. The first broken rule that is found ends the work with its message.
 * CommandLine::parse escapes that message as the last step. Nothing is printed and the process is
 * not ended here: the caller acts on the outcome.
 */
#include "host/CommandLine.h"

#include "core/Shown.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

namespace {

constexpr char kDescription[] =
    "Rizare, a coach for sit-ups. With a display it opens the application's window; without one\n"
    "(or with --headless) it plays a demonstration on a manual clock and writes a picture of\n"
    "each step, report.txt and day.trace into the --output folder, else a fresh folder it\n"
    "prints. Given a URL, it hands the URL to the window that runs on the data folder, or opens\n"
    "the window with it when none runs.";

// Printed below the options. The defaults, variables and exit statuses named here are decided by
// other code, so a change there has to be repeated in this text.
constexpr char kFooter[] =
    "Data: the window keeps its data under --data-dir, else $RIZARE_DATA_DIR, else\n"
    "$XDG_DATA_HOME/rizare (~/.local/share/rizare). Without --data-dir the demonstration never\n"
    "touches that folder: it starts as a first launch in <output>/data, every time (it first\n"
    "removes what an earlier demonstration wrote into its --output folder, and only that; a\n"
    "folder that another demonstration is writing is refused).\n"
    "\n"
    "Environment:\n"
    "  RIZARE_DATA_DIR         the data folder (see above)\n"
    "  RIZARE_CONFIG           the configuration file, else $XDG_CONFIG_HOME/rizare/config.json\n"
    "  RIZARE_AUDIO            device: voice feedback on the audio device; recording: silent,\n"
    "                          each clip played is logged. Without it the window plays on the\n"
    "                          device, and the demonstration is silent and logs no clip.\n"
    "  RIZARE_REQUEST_TIMEOUT  seconds above 0 that shorten every request's time limits\n"
    "  RIZARE_DISPLAY_TIMEOUT  seconds above 0 that a display may take to open (else 10)\n"
    "  RIZARE_DEMO_STOP_AFTER  texts, one a line: the demonstration stops itself (SIGSTOP)\n"
    "                          right after its first line that contains each, until SIGCONT\n"
    "  RIZARE_RESOURCES_DIR    the package's resources (else resources/ beside the executable,\n"
    "                          else the source tree's)\n"
    "  RIZARE_PACKAGE_DIR      the package's built files (else package/ beside the executable,\n"
    "                          else the build tree's)\n"
    "\n"
    "A desktop's URL handler starts it as \"rizare -- URL\" (resources/rizare.desktop).\n"
    "\n"
    "Exit status: 0 done (a URL handed over); 1 the data folder, a folder of the package or a\n"
    "file of the output folder cannot be used, another rizare runs on the data folder or another\n"
    "demonstration writes into the output folder, the store refused a workout or another change\n"
    "the run had to keep (a line at the end names the store and the reason), the display went\n"
    "away under the window or another program destroyed it, the window could not be made, or a\n"
    "URL reached no window; 2 a wrong option or trace; 3 the demonstration did not run through\n"
    "(a step failed or the count is off). A display that cannot be opened is no status of its\n"
    "own: the demonstration plays instead. SIGINT, SIGTERM and SIGHUP save the workout in\n"
    "progress and then end the run by that signal (the store's line, if any, is said first).\n"
    "\n"
    "More: README.md and the pages in docs/ of the source tree (the README lists them).";

// "--scale: ..." for errors about one option, as they are printed after "rizare: ".
std::string describe(const CLI::App& app, const CLI::Error& error) {
    // The text is put into a longer line by the caller, so line ends and spaces at its end are cut
    // off first.
    std::string text = error.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // CLI11 says "--scale: 1 required TEXT:{1,2} missing" for an option without its value.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // The name is what stands before the first colon: "--scale: 1 required TEXT:{1,2} missing"
        // gives "--scale", whose option text is "1|2", and the result is "--scale: needs a value
        // (1|2)". Without a colon the whole text is taken as the name, the lookup finds no option,
        // and the part in parentheses is left out.
        std::string name = text.substr(0, text.find(':'));
        const CLI::Option* option = app.get_option_no_throw(name);
        return name + ": needs a value" + (option ? " (" + option->get_option_text() + ")" : std::string());
    }
    return text;
}

// An option given more than once, said in the words given ("--scale: given twice (\"1\", then
// \"2\"); give it once"): one of them would be dropped without a word. None when each option
// was given once at most.
std::optional<std::string> givenTwice(const CLI::App& app) {
    // Options are looked at in the order CLI11 holds them, not in the order of the command line,
    // and the first repeated one is reported alone.
    for (const CLI::Option* option : app.get_options()) {
        const size_t times = option->count();
        // The positional URL is passed over: a second one is not a repeated option but ends up
        // among the leftovers, which describeExtras words.
        if (times < 2 || option->get_positional()) continue;
        std::string given;
        const std::vector<std::string>& values = option->results();
        // The last value gets "then" before it and those between get a comma: 1, 2 and 1 become
        // "1", "2", then "1", each in quotes.
        for (size_t i = 0; i < values.size(); ++i)
            given += (i == 0 ? "\"" : i + 1 == values.size() ? ", then \"" : ", \"") + values[i] + "\"";
        // A flag has no value to show.
        if (option->get_expected_max() == 0 || values.size() != times) given.clear();
        // Two occurrences read "given twice", three read "given 3 times"; a repeated --headless
        // reads "--headless: given twice; give it once".
        return option->get_name() + ": given " +
               (times == 2 ? std::string("twice") : std::to_string(times) + " times") +
               (given.empty() ? "" : " (" + given + ")") + "; give it once";
    }
    return std::nullopt;
}

// "scheme:rest", the scheme a letter and then letters, digits, "+", "-" or "."; no spaces or
// control characters anywhere.
bool looksLikeURL(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 0; i < colon; ++i) {
        // The character functions take values of unsigned char; a byte from 0x80 up would be
        // negative where char is signed, and the call undefined.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // The cast matters here too: as a signed char, the bytes of a UTF-8 letter would be below 0x20
    // and count as control characters. With it they pass.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// Arguments nobody asked for, named as such.
std::string describeExtras(const std::vector<std::string>& extras) {
    // The list must not be empty, which the caller checks. One leftover is named at a time, and a
    // "-" at its start decides which wording it gets.
    const std::string& first = extras.front();
    return (first.rfind('-', 0) == 0 ? "unknown option \"" : "unexpected argument \"") + first + "\"";
}

// The order of the steps decides which message wins when several rules are broken: repeated
// options first, then CLI11's own errors, leftovers, empty paths, the URL, and the window's size
// last.
CommandLine parseArguments(int argc, const char* const* argv, const std::string& version) {
    using Outcome = CommandLine::Outcome;
    CommandLine result;
    // CLI11 keeps references to these members and writes into them during the parse, so `result`
    // has to stay in place until that is done.
    LaunchOptions& o = result.options;
    CLI::App app(kDescription, "rizare");
    app.footer(kFooter);
    app.set_help_flag("-h,--help", "print the options and exit");
    app.set_version_flag("--version", version, "print the version and exit");
    app.get_formatter()->column_width(26);
    // Unknown arguments do not raise an error in CLI11's words; they are collected and refused
    // below, in this program's own.
    app.allow_extras();

    // Both are read as text first. Whether a scale was given has to stay known, and a size needs a
    // parser of its own; they are converted at the end.
    std::string scale;
    std::string windowSize;
    // The help does not wrap a description: each breaks its own lines, so that the help keeps to
    // the width of the description and footer around it.
    app.add_option("--device", o.host.device, "the device the application pretends to be (phone)")
        ->check(CLI::IsMember({"phone", "tall-phone", "tablet"}))
        ->option_text("phone|tall-phone|tablet");
    app.add_option("--scale", scale,
                   "pixels per point of the window (1) and the pictures (2); a\n"
                   "window that does not fit the display takes the largest scale\n"
                   "that fits")
        ->check(CLI::IsMember({"1", "2"}))
        ->option_text("1|2");
    app.add_option("--window-size", windowSize,
                   "the size in pixels that the window fills as far as the screen's\n"
                   "proportions allow, whatever the display's")
        ->option_text("WxH");
    app.add_option("--language", o.language,
                   "the language of the texts (else the user's languages, from\n"
                   "LANGUAGE with a locale in LC_ALL, LC_MESSAGES or LANG; else\n"
                   "English), and of the voice on the data folder's first start\n"
                   "(the folder keeps that voice until another is chosen in the\n"
                   "settings)")
        ->check(CLI::IsMember({"en", "de", "es", "it", "fr"}))
        ->option_text("en|de|es|it|fr");
    app.add_option("--data-dir", o.dataDir, "where the application keeps its data (see below)")
        ->option_text("DIR");
    app.add_option("--trace", o.trace, "a sensor trace that feeds the motion sensors\n(docs/trace-format.md)")
        ->option_text("FILE");
    app.add_flag("--headless", o.host.headless,
                 "never open a window: play the demonstration and write its\npictures");
    app.add_option("--output", o.output,
                   "the demonstration's folder for pictures and report (a run that\n"
                   "opens the window or hands a URL over refuses it)")
        ->option_text("DIR");
    app.add_option("URL", o.url,
                   "a URL for the application (as the desktop's URL handler passes\n"
                   "it): handed to the window that runs on the data folder, else the\n"
                   "window opens with it")
        // Its name says what it takes.
        ->type_name("");

    try {
        app.parse(argc, argv);
        // Asked after a parse that raised nothing as well, so that the rule does not depend on how
        // CLI11 treats a repeat.
        if (std::optional<std::string> twice = givenTwice(app)) {
            result.outcome = Outcome::Error;
            result.text = *twice;
            return result;
        }
    } catch (const CLI::CallForHelp&) {
        // Help and version arrive as exceptions derived from CLI::Error, so their handlers must
        // stand before the general one, which would otherwise report them as errors. They do not
        // return here: the check for repeated options below still applies.
        result.outcome = Outcome::Help;
        result.text = app.help();
    } catch (const CLI::CallForVersion& v) {
        result.outcome = Outcome::Version;
        result.text = std::string(v.what()) + "\n";
    } catch (const CLI::Error& error) {
        result.outcome = Outcome::Error;
        // A repeated option may be the very thing CLI11 complains of, in terms of counts. Its
        // results are still held after the exception, so givenTwice can say it more plainly; any
        // other error goes through describe.
        result.text = givenTwice(app).value_or(describe(app, error));
        return result;
    }
    if (result.outcome != Outcome::Run) {
        // Help and version are options as the others are: given twice (or beside another option
        // given twice), they are refused as well.
        if (std::optional<std::string> twice = givenTwice(app)) {
            result.outcome = Outcome::Error;
            result.text = *twice;
        }
        // Leaves before the leftovers and paths are checked, so help is still given beside an
        // unknown argument.
        return result;
    }
    // Just the first "--" is taken out of the leftovers; a second one is refused as any other
    // would be.
    std::vector<std::string> extras = app.remaining();
    // CLI11 keeps the "--" that ends the options (as a desktop's URL handler passes the URL
    // after it) among the extras.
    if (auto mark = std::find(extras.begin(), extras.end(), "--"); mark != extras.end()) extras.erase(mark);
    if (!extras.empty()) {
        result.outcome = Outcome::Error;
        result.text = describeExtras(extras);
        return result;
    }
    // Empty values name nothing; they would quietly mean "the default".
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string*>{"--data-dir", &o.dataDir},
          {"--trace", &o.trace},
          {"--output", &o.output}}) {
        // The count tells an option given with an empty value from one not given at all, as the
        // string is empty in both cases. Thus --trace "" gives "--trace: needs a path".
        if (app.count(std::string(name)) && value->empty()) {
            result.outcome = Outcome::Error;
            result.text = std::string(name) + ": needs a path";
            return result;
        }
    }
    // Asking the count rather than the string also refuses a URL given as an empty argument, which
    // would otherwise pass for none.
    if (app.count("URL") && !looksLikeURL(o.url)) {
        result.outcome = Outcome::Error;
        result.text = "\"" + o.url + "\" is not a URL (such as scheme://...)";
        return result;
    }
    // A URL goes to a window, never to the demonstration: its folder would stay empty.
    if (app.count("URL") && app.count("--output")) {
        result.outcome = Outcome::Error;
        result.text =
            std::string(CommandLine::kOutputOnlyForTheDemonstration) + ", and a URL is handed to a window";
        return result;
    }
    // A size that was given goes through the parser whatever its text; a result without a value
    // means that the text is no size.
    if (app.count("--window-size")) {
        o.host.windowSize = parsePixelSize(windowSize);
        if (!o.host.windowSize) {
            result.outcome = Outcome::Error;
            result.text = "--window-size: \"" + windowSize + "\" is not a size such as 640x960";
            return result;
        }
    }
    // Empty means not given, and then both scales are left alone, so that the window and the
    // pictures can each take their own default. The check on the option lets through "1" and "2",
    // so what is not "2" is 1.
    if (!scale.empty()) {
        o.scale = scale == "2" ? 2.0 : 1.0;
        o.host.scale = *o.scale;
    }
    return result;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv, const std::string& version) {
    // Errors alone are escaped, once and in one place, whichever check made them; the help and
    // version texts quote no argument.
    CommandLine result = parseArguments(argc, argv, version);
    // An error echoes what was given, which may hold anything a terminal acts on.
    if (result.outcome == Outcome::Error) result.text = core::shown(result.text);
    return result;
}

} // namespace host
