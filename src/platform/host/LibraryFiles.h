#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// Files that SDL's video start has the libraries under it read, and that a user can point
// elsewhere: a library that waits for ever on a FIFO there, or reads a device without end, would
// hold the window's start for ever. Each is read first here as an outside file
// (core::OutsideFile: a regular file within a limit, never waiting); a file that is not there,
// or cannot be opened, is one the library does without too.

// The largest compose file that is read: the largest a locale brings (en_US.UTF-8's) is some
// 300 KB, and a user's own includes it rather than copies it.
inline constexpr uint64_t kMaxComposeFileBytes = 4 << 20;

// The user's compose file (how dead keys and the Compose key combine), which SDL's video start
// has the X library's input method (on X) or the keyboard library (on Wayland) read: the first
// that can be opened of XCOMPOSEFILE and ~/.XCompose (X), or of XCOMPOSEFILE,
// $XDG_CONFIG_HOME/XCompose (~/.config/XCompose) and ~/.XCompose (Wayland). Both libraries wait
// for ever on a FIFO there, and the X library reads /dev/zero without end. Why that file cannot
// be used, read as an outside file (core::OutsideFile: a regular file of at most
// kMaxComposeFileBytes, never waiting): "the compose file \"/dev/zero\" cannot be used: it is
// not a regular file", the file's name outside text, to be shown escaped; none when it can, or
// there is none (each library then takes its locale's).
std::optional<std::string> unusableComposeFile(bool wayland);

// The largest address file of an input method's daemon read: it holds a few lines.
inline constexpr uint64_t kMaxInputMethodFileBytes = 64 << 10;

// The file in which the input method's daemon (IBus) writes its bus's address for the display,
// which SDL's video start reads where it has a session bus, with an input method asked for or
// not: IBUS_ADDRESS when it is set (SDL takes its value for the file's name), else
// $XDG_CONFIG_HOME/ibus/bus/<machine id>-<host>-<display number> ($XDG_CONFIG_HOME, else
// ~/.config), after DISPLAY as SDL reads it (":0.0" without one; the host "unix" for this
// machine's, "unix-wayland" in a Wayland session). SDL waits for ever on a FIFO there and reads
// /dev/zero without end. Why it cannot be used ("the input method's address file \"...\" cannot
// be used: it is not a regular file"), as unusableComposeFile() says it; none when it can, or
// there is none.
std::optional<std::string> unusableInputMethodFile();

} // namespace host
