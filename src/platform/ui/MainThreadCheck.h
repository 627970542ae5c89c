#pragma once

namespace ui {

// The toolkit's views and controllers hold no locks: layout, drawing and the view tree belong
// to the main thread, and a second thread would race them. Development and sanitizer builds
// check this at the entry points that change a view; release builds do not.
bool mainThreadChecksEnabled();

// Ends the process, naming `what`, when called off the main thread while the checks are on.
void checkMainThread(const char* what);

} // namespace ui
