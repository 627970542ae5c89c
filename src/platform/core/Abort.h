#pragma once

namespace core {

// Ends the process at a programmer's error after writing `message`, a line feed and the calling
// thread's stack (return addresses, with the names the executable exports) to the standard
// error: a check that fails only now and then under load must say where it was called from.
[[noreturn]] void abortWithBacktrace(const char* message);

} // namespace core
