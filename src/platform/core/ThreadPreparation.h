#pragma once

namespace core {

// Work that every thread the platform starts does on itself before it runs anything for the
// application: one hook per process (the crash reporter gives each thread a signal stack of
// its own there). A thread runs a hook it has not run yet before its next piece of work, so
// threads started before the hook was set get it too. The hook runs on the thread it
// prepares; it must not wait for other threads.
using ThreadPreparation = void (*)();

// Replaces the hook (null: nothing to do); every platform thread runs the new one once.
void setThreadPreparation(ThreadPreparation prepare);

// Runs the hook on the calling thread unless this thread ran it already. The platform's own
// threads call it before each piece of work; it is cheap when nothing changed.
void prepareCurrentThread();

} // namespace core
