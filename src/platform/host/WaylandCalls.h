#pragma once

namespace host {

// The Wayland library's calls that wait on the compositor or read from it, as SDL and the
// graphics driver make them, pass through here (this program defines them, so the dynamic
// linker binds theirs to these). The library tells a broken connection (a compositor that hung
// up or sent what breaks the wire, or a connection cut at the opening's bound) only by the
// call's result, and SDL's Wayland start ignores it and goes on to crash on the globals it
// never got. Here a broken connection while the display opens is handed to the display's
// handler of lost connections (DisplayWatch::connectionBroken()), as the X library hands its
// own: the call never returns to SDL. Once the window shows, the result goes back as it is
// (SDL then quits, as if the window had been closed), and the window's loop hands the broken
// connection to the same handler, as a display that went away
// (DisplayWatch::actOnBrokenConnection()).

// A round trip to the Wayland display of the window (an SDL_Window): the compositor has taken
// and answered everything sent before. Nothing for a window on another display.
void waylandRoundTrip(void* sdlWindow);

} // namespace host
