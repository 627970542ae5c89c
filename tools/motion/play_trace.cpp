// play_trace <trace file>
//
// Plays a sensor trace through the motion-detection module as the workout screen runs it
// (sit-ups, not suppressed, orientation changes of the trace forwarded), on the manual clock,
// so a long session takes moments. Prints what it played and, on the last line, the number
// of repetitions counted. Exit status 0, or 1 for an unreadable trace, 2 for a wrong call.

#include "app/motion/ZVRizareModule.h"
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "core/Shown.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/Trace.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <trace file>\n", argv[0]);
        return 2;
    }
    auto& loop = core::RunLoop::main();
    core::setClock(std::make_shared<core::ManualClock>());

    auto read = device::Trace::readFile(argv[1]);
    // The name as rizare shows it: its controls escaped, so that a name cannot act on the terminal.
    const std::string name = core::shown(argv[1]);
    if (!read.trace) {
        for (const auto& issue : read.errors) {
            if (issue.line > 0)
                std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), issue.line, issue.message.c_str());
            else
                std::fprintf(stderr, "%s\n", issue.message.c_str());
        }
        if (read.moreErrors > 0)
            std::fprintf(stderr, "%s: ... and %zu more bad %s\n", name.c_str(), read.moreErrors,
                         read.moreErrors == 1 ? "line" : "lines");
        if (read.errors.empty()) std::fprintf(stderr, "%s: cannot read the trace\n", name.c_str());
        return 1;
    }
    auto trace = std::make_shared<const device::Trace>(std::move(*read.trace));
    device::MotionSource::useTrace(trace);

    auto module = ZVRizareModule::sharedZVRizareModule();
    module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
    auto& center = core::NotificationCenter::defaultCenter();
    auto rotations = center.addObserver(
        device::kOrientationDidChangeNotification, nullptr, [&](const core::Notification&) {
            module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
        });
    int count = 0;
    auto repetitions =
        center.addObserver(MotionDetectedNotification, nullptr, [&](const core::Notification&) { ++count; });

    module->suppressMotionDetection(false);
    module->beginGeneratingMotionDetectionNotifications(3);
    loop.runFor(trace->duration() + 0.5);
    module->endGeneratingMotionDetectionNotifications(2);
    loop.runFor(0.1);

    std::printf("trace %s: %.2f s, %s, orientation %d\n", name.c_str(), trace->duration(),
                trace->header.deviceMotionAvailable ? "device motion" : "accelerometer only",
                trace->header.orientation);
    if (trace->expectedCount) std::printf("expected %d\n", *trace->expectedCount);
    std::printf("%d\n", count);
    return 0;
}
