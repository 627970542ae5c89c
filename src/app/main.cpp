#include "core/RunLoop.h"
#include "host/DemoScreen.h"
#include "host/WindowHost.h"
#include "ui/Renderer.h"
#include "ui/Window.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    host::HostOptions options;
    std::string error;
    if (!host::HostOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "rizare: %s\n", error.c_str());
        std::fprintf(stderr, "usage: rizare [--device=phone|tall-phone|tablet] [--scale=1|2] [--headless] "
                             "[--screenshot=<png>]\n");
        return 2;
    }
    options.applyDeviceProfile();
    auto& loop = core::RunLoop::main();

    auto window = ui::Window::create();
    window->setRootViewController(host::makeDemoScreen());
    window->makeKeyAndVisible();

    if (!options.headless && host::WindowHost::displayAvailable()) {
        host::WindowHost windowHost(options);
        if (windowHost.open()) {
            windowHost.run();
            return 0;
        }
        std::fprintf(stderr, "rizare: %s; drawing the screen to a file instead\n",
                     windowHost.error().c_str());
    }

    // Without a display the same screen runs headless and is drawn to a picture.
    loop.runFor(0.1);
    std::string path = options.screenshot;
    if (path.empty())
        path = (std::filesystem::temp_directory_path() / "rizare-screen").replace_extension("png").string();
    if (!ui::Renderer::writeScreenPNG(options.scale, path)) {
        std::fprintf(stderr, "rizare: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("rizare: no display; the screen is drawn in %s\n", path.c_str());
    return 0;
}
