// The application's main job. With a display it opens the application's window; without one
// (or with --headless) it plays the demonstration script on the manual clock and writes its
// pictures and report into a folder it prints.
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/RizareDemo.h"

#include "core/Clock.h"
#include "core/Folders.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "device/MotionSource.h"
#include "device/Trace.h"
#include "host/WindowHost.h"
#include "ui/View.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: rizare [--device=phone|tall-phone|tablet] [--scale=1|2] [--language=en|de|es|it|fr]\n"
    "              [--data-dir DIR] [--trace=FILE] [--headless] [--output=DIR]\n"
    "  --device     the device the application pretends to be (phone by default)\n"
    "  --scale      pixels per point of the window and the pictures\n"
    "  --language   the language of the texts and the voice\n"
    "  --data-dir   where the application keeps its data (the demo uses a fresh folder otherwise)\n"
    "  --trace      a sensor trace that feeds the motion sensors (docs/trace-format.md)\n"
    "  --headless   never open a window: play the demonstration and write its pictures\n"
    "  --output     the demonstration's folder for pictures and report\n";

struct Options {
    host::HostOptions host;
    std::string language;
    std::string dataDir;
    std::string trace;
    std::string output;
};

bool parse(int argc, char** argv, Options& options, std::string& error) {
    std::vector<std::string> rest;
    if (!host::HostOptions::parse(argc, argv, options.host, error, &rest)) return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        auto value = [&](const std::string& name, std::string& out) {
            if (a.rfind(name + "=", 0) == 0) {
                out = a.substr(name.size() + 1);
                return true;
            }
            if (a == name && i + 1 < rest.size()) {
                out = rest[++i];
                return true;
            }
            return false;
        };
        if (a == "--help" || a == "-h") {
            error.clear();
            return false;
        }
        if (value("--language", options.language) || value("--data-dir", options.dataDir) ||
            value("--trace", options.trace) || value("--output", options.output))
            continue;
        error = "unknown option \"" + a + "\"";
        return false;
    }
    if (!options.language.empty()) {
        static const char* known[] = {"en", "de", "es", "it", "fr"};
        bool ok = false;
        for (const char* k : known)
            ok = ok || options.language == k;
        if (!ok) {
            error = "language must be one of en, de, es, it, fr";
            return false;
        }
    }
    return true;
}

std::string freshFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

int runWindow(const Options& options) {
    auto delegate = RizareAppDelegate::create();
    device::Application& application = device::Application::shared();
    application.setDelegate(delegate);
    application.finishLaunching();
    application.becomeActive();
    host::WindowHost windowHost(options.host);
    if (!windowHost.open()) {
        std::fprintf(stderr, "rizare: %s\n", windowHost.error().c_str());
        return 1;
    }
    windowHost.run();
    application.terminate();
    return 0;
}

int runDemo(const Options& options) {
    core::setClock(std::make_shared<core::ManualClock>());
    ui::View::setAnimationsEnabled(true);
    std::string output = options.output.empty() ? freshFolder("rizare-demo-") : options.output;
    if (output.empty()) {
        std::fprintf(stderr, "rizare: cannot make a folder for the demonstration\n");
        return 1;
    }
    // The demonstration starts as a first launch unless a data folder is given.
    if (options.dataDir.empty()) core::Folders::setDataRoot(output + "/data");
    std::printf("rizare: demonstration on the manual clock; pictures and report go to %s\n", output.c_str());
    RizareDemo demo(output, options.host.scale < 2 ? 2.0 : options.host.scale);
    bool ok = demo.run();
    device::Application::shared().terminate();
    std::printf("rizare: %s; the report is %s and the pictures are in %s\n",
                ok ? "the demonstration ran through" : "the demonstration did not run every step",
                demo.reportPath().c_str(), output.c_str());
    return ok ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "rizare: %s\n", error.c_str());
        std::fprintf(error.empty() ? stdout : stderr, "%s", kUsage);
        return error.empty() ? 0 : 2;
    }
    options.host.applyDeviceProfile();
    if (!options.dataDir.empty()) core::Folders::setDataRoot(options.dataDir);
    if (!options.language.empty()) {
        core::Locale::setPreferredLanguages(std::vector<std::string>{options.language});
        core::Locale::setCurrentIdentifier(options.language);
    }
    if (!options.trace.empty()) {
        device::TraceReadResult read = device::Trace::readFile(options.trace);
        if (!read.trace) {
            std::fprintf(stderr, "rizare: cannot read the trace %s\n", options.trace.c_str());
            return 2;
        }
        device::MotionSource::useTrace(std::make_shared<device::Trace>(*read.trace));
    }

    if (!options.host.headless && host::WindowHost::displayAvailable()) return runWindow(options);
    return runDemo(options);
}
