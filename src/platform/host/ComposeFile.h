#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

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

} // namespace host
