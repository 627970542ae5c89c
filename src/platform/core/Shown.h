#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Text from outside (a file name, a command-line argument, a line of a file) as a message on
// the console or in a log shows it. Control characters (C0, DEL, C1), bidirectional marks,
// embeddings, overrides and isolates, line and paragraph separators and bytes that are no
// UTF-8 are written as \xNN (lower-case hex), one per byte; every other character stays as it
// is. A terminal would act on the controls (clear the screen, move the cursor, retitle the
// window), a line break would forge a line of its own, a bidirectional override would show
// the text in another order, and a NUL would end the message where it is printed. The result
// holds none of them, so showing it again changes nothing.
std::string shown(std::string_view text);

// Appends `text` as shown() shows it, but stops before a character that would take more than
// `limit` bytes of `text`; answers how many bytes of `text` it took.
size_t appendShown(std::string& out, std::string_view text, size_t limit);

// A value from outside quoted as a message names it: "\"value\"" shown as above, and a value
// longer than `limit` bytes cut to its start and followed by its length ("\"abc\"... (4096
// bytes)"), so that a value of megabytes does not come back as a line of megabytes.
std::string quotedShown(std::string_view text, size_t limit = 32);

} // namespace core
