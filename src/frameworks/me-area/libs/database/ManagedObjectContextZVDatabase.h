#pragma once
#include <memory>
#include <string>

class ZVDatabaseClass;

namespace store {
class Context;
}

// The context a thread works in for a record class's model. Every finder and every creation
// of a record goes through it.
struct ManagedObjectContextZVDatabase {
    inline static constexpr char kThreadKeyPrefix[] = "ZVDatabase_NSManagedObjectContextForThreadKey";

    // The key of the class's model in a thread's own dictionary of contexts:
    // "ZVDatabase_NSManagedObjectContextForThreadKey" followed by the model base name.
    static std::string managedObjectContextKeyFOrDatabaseClass(const ZVDatabaseClass& cls);

    // On the main thread: the model's main context. A class whose model has no stack is a
    // programming error there (logged with its text, then the process stops). On any other
    // thread: that thread's own private child of the model's main context, made on first use
    // and kept for the thread's life; null when the model has no stack.
    static std::shared_ptr<store::Context>
    ZV_contextForCurrentThreadForDatabaseClass(const ZVDatabaseClass& cls);
};
