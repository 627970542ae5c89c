#pragma once
#include "host/WindowHost.h"

#include <optional>
#include <string>

namespace host {

// What the command line asks of the application.
struct LaunchOptions {
    HostOptions host;
    // Pixels per point as given; the window takes 1 and the pictures 2 when none is given.
    std::optional<double> scale;
    std::string language; // en, de, es, it or fr; empty: the system's
    std::string dataDir;
    std::string trace;
    std::string output;
    // A URL that another program opens the application with (empty: none).
    std::string url;
};

// The application's command line. Options take their value as "--scale 1" or "--scale=1";
// every error names the option it is about.
struct CommandLine {
    enum class Outcome { Run, Help, Version, Error };

    Outcome outcome = Outcome::Run;
    // The help or version text, or the error (without the program's name), what it quotes of
    // the arguments shown escaped.
    std::string text;
    LaunchOptions options;

    // What --output is refused with where no demonstration plays, followed by why none does.
    static constexpr char kOutputOnlyForTheDemonstration[] =
        "--output: the folder counts only for the demonstration";

    // version: the text --version prints.
    static CommandLine parse(int argc, const char* const* argv, const std::string& version);
};

} // namespace host
