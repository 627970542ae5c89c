#pragma once

// Facts of the current device as screens ask for them.
struct DeviceUtils {
    static bool isIPad();
    // A phone (or a device that does not tell) whose screen is taller than 480 points.
    static bool isIPhone5();
    static bool isDoubleResolutionDevice();
    // Plays the packaged "beep.mp3"; the player is made on the first call and kept.
    static void beep();
};
