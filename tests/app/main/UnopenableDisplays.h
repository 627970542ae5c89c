#pragma once
// Runs of rizare side by side, each on a display server of the test's own that cannot be opened
// (a DisplayListener that answers as the test sets it up): each must tell the display as one
// that cannot be opened in its line, within a bound, and then play the headless demonstration
// whole, or, as `rizare URL`, end with status 1.
#include "RizareProcess.h"
#include "support/DisplayListener.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rizaretest {

class UnopenableDisplays {
public:
    enum class Server { XOverTCP, XLocal, Wayland };

    explicit UnopenableDisplays(const Scratch& scratch)
        : _scratch(scratch) {}

    // Starts the run `name` on a server of `kind`, which `answer` sets up before the run starts
    // and which cannot be opened for `why` (what follows "cannot be opened (").
    void start(const std::string& name, Server kind, bool url, const std::string& why,
               const std::function<void(testsupport::DisplayListener&)>& answer,
               EnvironmentChanges environment = {}) {
        auto server = std::make_unique<testsupport::DisplayListener>();
        // The display's own bound, as a person's run has it.
        environment.insert(environment.begin(), {"RIZARE_DISPLAY_TIMEOUT", std::nullopt});
        std::string display;
        if (kind == Server::Wayland) {
            ASSERT_TRUE(server->bindUnix(_scratch / ("wayland-" + name), false));
            environment.push_back({"WAYLAND_DISPLAY", "wayland-" + name});
            environment.push_back({"XDG_RUNTIME_DIR", _scratch.path()});
            display = "the Wayland display \"wayland-" + name + "\"";
        } else {
            const int number = kind == Server::XLocal ? server->bindX11Abstract() : server->bindX11OverTCP();
            ASSERT_GE(number, 0);
            const std::string shown = (kind == Server::XLocal ? ":" : "127.0.0.1:") + std::to_string(number);
            environment.push_back({"DISPLAY", shown});
            display = "the X display \"" + shown + "\"";
        }
        answer(*server);
        const std::string line = display + " cannot be opened (" + why + ")";
        std::vector<std::string> args = {"--scale=1", "--output", _scratch / name};
        if (url) args = {"--data-dir", _scratch / (name + "-data"), "mfpzelvorrizare://open"};
        _runs.push_back({name, url,
                         url ? "rizare: no rizare window runs on the data folder " +
                                   _scratch / (name + "-data") +
                                   " to take the URL, and none can be opened: " + line
                             : "rizare: " + line + "; playing the headless demonstration instead",
                         std::move(server),
                         std::make_unique<Rizare>(_scratch, name, args, Start{.environment = environment})});
    }

    // Each run's line within `lineSeconds` of now, then its end within `endSeconds`; `more` looks
    // further at a run that ended as it should (its name, whether it took a URL, how it ended).
    void expectEachTold(int lineSeconds, int endSeconds,
                        const std::function<void(const std::string&, bool, const Outcome&)>& more = {}) {
        for (Run& run : _runs) {
            SCOPED_TRACE(run.name);
            const std::string err = _scratch / (run.name + ".err");
            EXPECT_TRUE(testsupport::waitWithoutTurning(
                [&] {
                    return core::FileSystem::readFile(err).value_or("").find(run.told) != std::string::npos;
                },
                "the display to be told as one that cannot be opened", lineSeconds))
                << core::FileSystem::readFile(err).value_or("");
            const Outcome o = run.rizare->waitAsItWorks(endSeconds);
            EXPECT_NE(o.err.find(run.told), std::string::npos) << o.err;
            if (run.url) {
                EXPECT_TRUE(o.exited && o.status == 1) << o.exited << " " << o.status << "\n"
                                                       << o.out << o.err;
            } else {
                EXPECT_TRUE(o.exited && o.status == 0) << o.exited << " " << o.status << "\n"
                                                       << o.out << o.err;
                EXPECT_NE(report(_scratch / run.name).find("steps not run: none"), std::string::npos)
                    << report(_scratch / run.name);
            }
            if (more) more(run.name, run.url, o);
        }
    }

private:
    struct Run {
        std::string name;
        bool url;
        std::string told;
        std::unique_ptr<testsupport::DisplayListener> server;
        std::unique_ptr<Rizare> rizare;
    };
    const Scratch& _scratch;
    std::vector<Run> _runs;
};

} // namespace rizaretest
