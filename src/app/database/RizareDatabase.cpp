/*
 * Supplies the steps that the store operations share: reaching the context through the stack
 * owner, and inserting, fetching, aggregating and saving with errors logged. The owner is locked
 * anew for each access, so its disappearance shows at the next use. A write that inserts rows
 * first asks contextForWriting, then ends in save, or in abandonWrite when a step fails. Reads
 * turn an unreachable store into an empty result.
 */
#include "app/database/RizareDatabase.h"

#include "common/BasicCoreDataApplication.h"
#include "core/Log.h"
#include "store/Context.h"

#include <climits>

// The constructor is private, so std::make_shared could not call it; hence the explicit new.
std::shared_ptr<RizareDatabase>
RizareDatabase::create(std::shared_ptr<BasicCoreDataApplication> coreDataApp) {
    return std::shared_ptr<RizareDatabase>(new RizareDatabase(std::move(coreDataApp)));
}

RizareDatabase::RizareDatabase(std::shared_ptr<BasicCoreDataApplication> coreDataApp)
    : _coreDataApp(std::move(coreDataApp))
    , _random(std::random_device{}()) {}

RizareDatabase::~RizareDatabase() = default;

bool RizareDatabase::save() {
    // Without a store nothing can have been kept: a write never passes as saved then.
    auto owner = coreDataApp();
    return contextForWriting("save") && owner && owner->saveContext();
}

// The constant false lets a caller log, roll back and report failure in one return statement. The
// rollback covers the whole context, including changes made before this operation that were not
// saved.
bool RizareDatabase::abandonWrite(const char* operation) {
    core::logError("", "%@ not written", operation);
    if (auto owner = coreDataApp()) owner->rollbackContext();
    return false;
}

std::shared_ptr<store::Context> RizareDatabase::context() {
    auto owner = coreDataApp();
    return owner ? owner->managedObjectContext() : nullptr;
}

std::shared_ptr<store::Context> RizareDatabase::contextForWriting(const char* operation) {
    auto c = context();
    if (!c) core::logError("", "store unavailable: %@ not written", operation);
    return c;
}

// Null after a logged error. Nothing is rolled back here; the caller does that through
// abandonWrite, since it may have inserted other rows already.
std::shared_ptr<store::Object> RizareDatabase::insert(const std::shared_ptr<store::Context>& context,
                                                      const char* entityName) {
    core::Error error;
    auto object = context->insert(entityName, &error);
    if (!object) core::logError("", "%@", error.description());
    return object;
}

store::FetchRequest
RizareDatabase::fetchRequestForEntityPredicate(const std::string& entityName,
                                               std::optional<store::Predicate> predicate) const {
    return store::FetchRequest(entityName, std::move(predicate));
}

std::vector<std::shared_ptr<store::Object>> RizareDatabase::fetch(const store::FetchRequest& request) {
    auto c = context();
    if (!c) return {};
    core::Error error;
    auto rows = c->fetch(request, &error);
    // An empty error domain stands for no error. An error is only logged, so callers cannot tell
    // it from a query without matches by the returned rows alone.
    if (!error.domain.empty()) core::logError("", "%@", error.description());
    return rows;
}

std::shared_ptr<store::Object> RizareDatabase::fetchSingleResult(const store::FetchRequest& request) {
    // Two rows are enough to know that the key is not unique.
    store::FetchRequest limited = request;
    // Set on a copy, which leaves the caller's request unchanged.
    limited.fetchLimit = 2;
    auto rows = fetch(limited);
    return rows.size() == 1 ? rows.front() : nullptr;
}

std::optional<int64_t> RizareDatabase::aggregate(bool maximum, const std::string& attribute,
                                                 store::AttributeType type, const std::string& entityName,
                                                 std::optional<store::Predicate> filter) {
    auto c = context();
    if (!c) return std::nullopt;
    core::Error error;
    auto value = c->aggregate(maximum ? store::Aggregate::Max : store::Aggregate::Min, attribute,
                              fetchRequestForEntityPredicate(entityName, std::move(filter)), &error);
    // No value and no error means that no row matched, which is a normal answer and is not logged.
    if (!value) {
        if (!error.domain.empty()) core::logError("", "%@", error.description());
        return std::nullopt;
    }
    auto number = value->asInt();
    if (!number) return std::nullopt;
    // The cast keeps only the low bits of the given width: 70000 read as Integer16 becomes 4464.
    // Types other than the two narrow ones pass through unchanged.
    switch (type) {
    case store::AttributeType::Integer16:
        return static_cast<int16_t>(*number);
    case store::AttributeType::Integer32:
        return static_cast<int32_t>(*number);
    default:
        return *number;
    }
}

std::optional<int64_t>
RizareDatabase::maxValueOfOfTypeForEntityNameFilter(const std::string& attribute, store::AttributeType type,
                                                    const std::string& entityName,
                                                    std::optional<store::Predicate> filter) {
    return aggregate(true, attribute, type, entityName, std::move(filter));
}

std::optional<int64_t>
RizareDatabase::minValueOfOfTypeForEntityNameFilter(const std::string& attribute, store::AttributeType type,
                                                    const std::string& entityName,
                                                    std::optional<store::Predicate> filter) {
    return aggregate(false, attribute, type, entityName, std::move(filter));
}

int RizareDatabase::draw() {
    // The mask clears the top bit of the 32-bit draw, so the result lies in 0 ... INT_MAX and the
    // cast cannot turn negative.
    return static_cast<int>(_random() & INT_MAX);
}
