/*
 * Keeps one object per row for a context, works out what the context sees of a row through its
 * ancestors and the store, and records changes until they are saved. Reading goes from
 * materialize, which gives the object, to ensureLoaded and ensureMembers, which fill it from
 * viewRow and viewMembers. Changing goes through setAttribute, linkToOne and removeObject, which
 * load first, then alter the row or list and enter the object in _changed by way of markChanged or
 * track. Rows point at each other by primary key, and a reference of 0 means no target.
 */
#include "store/Context.h"

#include "core/Abort.h"
#include "core/DispatchQueue.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "store/detail/Conditions.h"
#include "store/detail/ContextInternals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace store {

using namespace detail;

namespace detail {

// The text is the scheme, the store's uuid, the entity name and the row number: row 12 of an
// entity Note ends in "/Note/p12". parseObjectId takes apart exactly this form, so the two must
// change together.
std::string formatObjectId(const std::string& storeUuid, const EntityDescription& entity, int64_t pk) {
    std::string s(kObjectIdScheme);
    s += storeUuid;
    s += '/';
    s += entity.name();
    s += "/p";
    s += std::to_string(pk);
    return s;
}

// Cuts the text from the front, part by part, and answers nullopt at the first part that does not
// fit. An empty uuid is refused first, because it would otherwise match the start of whatever
// follows the scheme.
std::optional<ParsedObjectId> parseObjectId(std::string_view text, const std::string& storeUuid,
                                            const Model& model) {
    if (storeUuid.empty() || text.substr(0, kObjectIdScheme.size()) != kObjectIdScheme) return std::nullopt;
    text.remove_prefix(kObjectIdScheme.size());
    if (text.substr(0, storeUuid.size()) != storeUuid || text.size() <= storeUuid.size() ||
        text[storeUuid.size()] != '/')
        return std::nullopt;
    text.remove_prefix(storeUuid.size() + 1);
    size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const EntityDescription* entity = model.entity(text.substr(0, slash));
    std::string_view number = text.substr(slash + 1);
    // A leading zero is refused, so "p0" and "p012" name nothing and a row has a single valid
    // text. At most 16 characters leave 15 digits after the 'p', so the sum below stays under
    // 10^15 and cannot overflow int64_t.
    if (!entity || number.size() < 2 || number[0] != 'p' || number[1] == '0' || number.size() > 16)
        return std::nullopt;
    int64_t pk = 0;
    for (char c : number.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        pk = pk * 10 + (c - '0');
    }
    if (pk > kMaxPrimaryKey) return std::nullopt;
    return ParsedObjectId{entity, pk};
}

bool mainQueueChecksEnabled() {
#ifdef RIZARE_THREAD_CHECKS
    return true;
#else
    return false;
#endif
}

void checkMainQueue([[maybe_unused]] const Context& context, [[maybe_unused]] const char* what) {
#ifdef RIZARE_THREAD_CHECKS
    if (context.concurrency() != Context::Concurrency::MainQueue || core::RunLoop::isMainThread()) return;
    // Before anyone has asked for the main run loop, this thread is the main thread.
    core::RunLoop::main();
    if (core::RunLoop::isMainThread()) return;
    core::abortWithBacktrace(
        (std::string(what) + " of a main-queue context used off the main thread").c_str());
#endif
}

} // namespace detail

namespace {

// Removes each occurrence and keeps the order of the rest; a key that is not in the list changes
// nothing.
void eraseValue(std::vector<int64_t>& list, int64_t pk) {
    list.erase(std::remove(list.begin(), list.end(), pk), list.end());
}

} // namespace

// ---- creation

Context::Context(Concurrency concurrency, std::shared_ptr<Context> parent,
                 std::shared_ptr<PersistentStore> store)
    : _concurrency(concurrency)
    , _parent(std::move(parent))
    , _store(std::move(store))
    , _model(_store->sharedModel()) {}

Context::~Context() = default;

std::shared_ptr<Context> Context::createRoot(std::shared_ptr<PersistentStore> store,
                                             Concurrency concurrency) {
    if (!store) return nullptr;
    // The constructor is private, which rules out make_shared here.
    return std::shared_ptr<Context>(new Context(concurrency, nullptr, std::move(store)));
}

std::shared_ptr<Context> Context::createChild(std::shared_ptr<Context> parent, Concurrency concurrency) {
    if (!parent) return nullptr;
    // Copied before parent is moved from. Each context in a chain thus holds the same store, and
    // rootStore needs no walk to the root.
    auto store = parent->_store;
    return std::shared_ptr<Context>(new Context(concurrency, std::move(parent), std::move(store)));
}

PersistentStore& Context::rootStore() const {
    return *_store;
}

std::string Context::storeUuid() const {
    std::string uuid = _store->uuid();
    // An empty uuid leads to an attempt to open the store and a second read. If opening fails the
    // answer stays empty, and parseObjectId then refuses every text.
    if (uuid.empty() && _store->open()) uuid = _store->uuid();
    return uuid;
}

// ---- identity map and views

std::shared_ptr<Object> Context::registered(uint64_t key) const {
    // Inserted objects live only among the changes until their first save.
    auto changed = _changed.find(key);
    if (changed != _changed.end()) return changed->second->shared_from_this();
    auto it = _registered.find(key);
    return it == _registered.end() ? nullptr : it->second.lock();
}

// Enters the object in the identity map, which holds it weakly, and now and then sweeps out
// entries whose objects are gone. The next sweep waits until the map has doubled, which keeps the
// cost per object small: 900 survivors set the mark at 1800, 300 leave it at 1024.
void Context::registerObject(const std::shared_ptr<Object>& object) {
    _registered[object->key()] = object;
    if (_registered.size() >= _sweepAt) {
        std::erase_if(_registered, [](const auto& entry) { return entry.second.expired(); });
        _sweepAt = std::max<size_t>(1024, _registered.size() * 2);
    }
}

// Creates an object that is not loaded yet. The caller must first have found no registered object
// for the row, because registering replaces the map entry and two objects would then stand for one
// row.
std::shared_ptr<Object> Context::makeObject(const EntityDescription& entity, int64_t pk) {
    auto object = std::make_shared<Object>(Object::Token(), _model, entity, pk, weak_from_this());
    registerObject(object);
    return object;
}

// Gives the one object this context has for the row, or a new one. It does not ask the store
// whether the row exists; that shows when the object is loaded.
std::shared_ptr<Object> Context::materialize(const EntityDescription& entity, int64_t pk) {
    if (auto object = registered(objectKey(entity.index(), pk))) return object;
    return makeObject(entity, pk);
}

// What a context sees of a row: the nearest unsaved change (here or in an ancestor) wins;
// otherwise any loaded copy along the chain; otherwise the store.
Context::View Context::viewRow(const EntityDescription& entity, int64_t pk, RowData& out, bool self,
                               core::Error* error) {
    const uint64_t key = objectKey(entity.index(), pk);
    // Without self the search starts at the parent. ensureLoaded relies on this: a changed object
    // that is not loaded would otherwise find itself and recurse without end. In a root context
    // start is then null, and the store is asked directly.
    Context* start = self ? this : _parent.get();
    for (Context* c = start; c; c = c->_parent.get()) {
        auto it = c->_changed.find(key);
        if (it == c->_changed.end()) continue;
        Object& o = *it->second;
        if (o._status == Status::Deleted) return View::Deleted;
        // The changed object may not have its values yet. Loading it searches from the parent of
        // c, so each recursion moves up the chain and ends at the root.
        if (!c->ensureLoaded(o, error)) return View::Failed;
        out = o._row;
        return View::Present;
    }
    // A second pass, begun only when no context in the chain has changed the row: a copy loaded in
    // a near context may be older than an unsaved change in a farther one.
    for (Context* c = start; c; c = c->_parent.get()) {
        auto o = c->registered(key);
        if (o && o->_loaded && o->_status != Status::Invalid) {
            out = o->_row;
            return View::Present;
        }
    }
    bool found = false;
    if (!rootStore().loadRow(entity, pk, out, found, error)) return View::Failed;
    return found ? View::Present : View::Missing;
}

// Finds the member keys of a to-many in the order viewRow uses: changed owners, then loaded lists,
// then the store. rows is filled only in the last case, so a caller must expect it to stay empty.
bool Context::viewMembers(const RelationshipDescription& toMany, int64_t pk, std::vector<int64_t>& out,
                          bool self, std::vector<RowData>* rows, core::Error* error) {
    const uint64_t key = objectKey(toMany.entity->index(), pk);
    Context* start = self ? this : _parent.get();
    for (Context* c = start; c; c = c->_parent.get()) {
        auto it = c->_changed.find(key);
        if (it == c->_changed.end()) continue;
        Object& o = *it->second;
        // A deleted owner has no members, and that is an answer rather than a failure.
        if (o._status == Status::Deleted) {
            out.clear();
            return true;
        }
        // A changed owner whose list was not read, say after a change to an attribute alone, does
        // not settle the question, and the search goes on.
        if (!o._lists.empty() && o._lists[toMany.index]) {
            out = *o._lists[toMany.index];
            return true;
        }
    }
    for (Context* c = start; c; c = c->_parent.get()) {
        auto o = c->registered(key);
        if (o && o->_status != Status::Invalid && !o->_lists.empty() && o->_lists[toMany.index]) {
            out = *o->_lists[toMany.index];
            return true;
        }
    }
    return rootStore().loadMembers(toMany, pk, out, rows, error);
}

// Fills the object's row on first use. On failure the object stays unloaded, so a later call tries
// again.
bool Context::ensureLoaded(Object& object, core::Error* error) {
    if (object._loaded) return true;
    RowData row;
    switch (viewRow(*object._entity, object._pk, row, false, error)) {
    case View::Failed:
        return false;
    case View::Present:
        object._row = std::move(row);
        break;
    case View::Deleted:
    case View::Missing:
        // Gone meanwhile: the object reads as empty.
        object._row.attributes.assign(object._entity->attributes().size(), core::Value());
        object._row.refs.assign(object._entity->relationships().size(), 0);
        break;
    }
    // Also set for a row that is gone, so the empty values stand and the store is not asked at
    // each access.
    object._loaded = true;
    return true;
}

bool Context::ensureMembers(Object& object, const RelationshipDescription& toMany, core::Error* error,
                            std::vector<std::shared_ptr<Object>>* loaded) {
    // With the list already there, loaded receives nothing, even when the members themselves have
    // no values yet.
    if (object.list(toMany.index)) return true;
    std::vector<int64_t> members;
    std::vector<RowData> rows;
    if (!viewMembers(toMany, object._pk, members, false, loaded ? &rows : nullptr, error)) return false;
    // Members read from the store come with their values: one query for the list and them.
    for (size_t i = 0; i < rows.size(); ++i) {
        // rows and members run in parallel: rows[i] holds the values of members[i].
        auto member = registered(objectKey(toMany.destination->index(), members[i]));
        if (!member) member = makeObject(*toMany.destination, members[i]);
        // A member that already has values keeps them, since they may include unsaved changes.
        if (!member->_loaded) {
            member->_row = std::move(rows[i]);
            member->_loaded = true;
        }
        // The identity map holds members weakly, so without this reference a new one would be gone
        // at the end of the loop step. rows has entries only when loaded was given, so the pointer
        // is not null here.
        loaded->push_back(std::move(member));
    }
    object.list(toMany.index) = std::move(members);
    return true;
}

// Lets a condition read rows as this context sees them. A deleted, missing or failed row all count
// as no row. The function holds a bare this and must not outlive the context.
RowResolver Context::resolver() {
    return [this](const EntityDescription& entity, int64_t pk, RowData& out) {
        return viewRow(entity, pk, out, true, nullptr) == View::Present;
    };
}

// ---- changes

void Context::track(Object& object) {
    // The map holds bare pointers, and the entry in _changeOrder keeps them valid. An object
    // already in the map is not appended again.
    if (_changed.emplace(object.key(), &object).second) _changeOrder.push_back(object.shared_from_this());
}

// Only a clean object becomes Updated. An inserted one stays Inserted and a deleted one stays
// Deleted, so calling this on either is harmless.
void Context::markChanged(Object& object) {
    if (object._status != Status::Clean) return;
    object._status = Status::Updated;
    track(object);
}

bool Context::setAttribute(Object& object, const AttributeDescription& attribute, const core::Value& value) {
    if (object._status == Status::Deleted || object._status == Status::Invalid) return false;
    core::Value normalized;
    // Normalizing comes before the comparison, so the value is compared in the form in which it
    // would be stored.
    if (!normalizeAttributeValue(attribute.type, value, normalized)) return false;
    if (!ensureLoaded(object)) return false;
    auto& slot = object._row.attributes[attribute.index];
    // Setting an equal value succeeds without marking anything, so it gives a later save no work.
    if (slot.type() == normalized.type() && slot == normalized) return true;
    slot = std::move(normalized);
    object.setDirty(attribute.index);
    markChanged(object);
    return true;
}

// Sets a to-one and keeps the inverse in step: the member leaves its old owner's to-many and
// joins the new owner's at the end; a one-to-one partner lets go of its previous partner.
bool Context::linkToOne(Object& object, const RelationshipDescription& toOne, Object* target) {
    auto dead = [](const Object& o) { return o._status == Status::Deleted || o._status == Status::Invalid; };
    if (dead(object) || (target && dead(*target))) return false;
    if (!ensureLoaded(object)) return false;
    const int64_t before = object._row.refs[toOne.index];
    const int64_t after = target ? target->_pk : 0;
    if (before == after) return true;
    // As an example, object 7 moves from owner 3 with members [5, 7] to owner 4 with members [9].
    // Owner 3 is left with [5], owner 4 gets [9, 7], and the reference of object 7 becomes 4. All
    // three are marked changed.
    if (const auto* inverse = toOne.inverse) {
        if (inverse->toMany) {
            if (before) {
                auto previous = materialize(*toOne.destination, before);
                if (ensureMembers(*previous, *inverse)) {
                    eraseValue(*previous->list(inverse->index), object._pk);
                    previous->setDirtyRelationship(inverse->index);
                    markChanged(*previous);
                }
            }
            if (target) {
                if (!ensureMembers(*target, *inverse)) return false;
                auto& members = *target->list(inverse->index);
                // The list may hold the object already; it is then not added twice.
                if (std::find(members.begin(), members.end(), object._pk) == members.end())
                    members.push_back(object._pk);
                target->setDirtyRelationship(inverse->index);
                markChanged(*target);
            }
        } else {
            if (before) {
                auto previous = materialize(*toOne.destination, before);
                // The old partner is cleared only while it still points back at this object, so a
                // link it has to another one survives.
                if (ensureLoaded(*previous) && previous->_row.refs[inverse->index] == object._pk) {
                    previous->_row.refs[inverse->index] = 0;
                    previous->setDirtyRelationship(inverse->index);
                    markChanged(*previous);
                }
            }
            if (target) {
                if (!ensureLoaded(*target)) return false;
                const int64_t partner = target->_row.refs[inverse->index];
                // The target may belong to someone else. If 1 takes target 20 from 2, then 2 gets
                // reference 0 before 20 is pointed at 1, and no two objects share the target.
                if (partner && partner != object._pk) {
                    auto old = materialize(*toOne.entity, partner);
                    if (ensureLoaded(*old) && old->_row.refs[toOne.index] == target->_pk) {
                        old->_row.refs[toOne.index] = 0;
                        old->setDirtyRelationship(toOne.index);
                        markChanged(*old);
                    }
                }
                target->_row.refs[inverse->index] = object._pk;
                target->setDirtyRelationship(inverse->index);
                markChanged(*target);
            }
        }
    }
    object._row.refs[toOne.index] = after;
    object.setDirtyRelationship(toOne.index);
    markChanged(object);
    return true;
}

// Walks everything a delete would cascade to and looks for a Deny rule that refuses, without
// changing a value or a link. removeObject runs it before its first change, so a refusal leaves
// the objects as they were.
bool Context::checkDeny(Object& object, std::vector<uint64_t>& visited, core::Error* error) {
    if (object._status == Status::Deleted || object._status == Status::Invalid) return true;
    // Cascades can form a circle, for instance when both sides of a relationship cascade. A key
    // seen before ends that branch.
    if (std::find(visited.begin(), visited.end(), object.key()) != visited.end()) return true;
    visited.push_back(object.key());
    for (const auto& r : object._entity->relationships()) {
        if (r.deleteRule == DeleteRule::Nullify) continue;
        std::vector<int64_t> targets;
        if (r.toMany) {
            if (!ensureMembers(object, r, error)) return false;
            targets = *object.list(r.index);
        } else {
            if (!ensureLoaded(object, error)) return false;
            if (object._row.refs[r.index]) targets.push_back(object._row.refs[r.index]);
        }
        // One member is enough to refuse, and the error names the relationship that holds it.
        if (r.deleteRule == DeleteRule::Deny && !targets.empty())
            return setError(error, ErrorCode::Refused,
                            "cannot delete " + object._entity->name() + ": " + r.name + " is not empty");
        if (r.deleteRule == DeleteRule::Cascade) {
            for (int64_t pk : targets) {
                auto target = materialize(*r.destination, pk);
                // A refusal deep in the cascade refuses the whole delete.
                if (!checkDeny(*target, visited, error)) return false;
            }
        }
    }
    return true;
}

// Marks the object deleted, then detaches or deletes what its relationships reach. Only the
// outermost call enforces Deny, because checkDeny has by then covered the whole cascade; the inner
// calls pass false. Deleting an object that is already deleted succeeds.
bool Context::removeObject(Object& object, bool enforceDeny, core::Error* error) {
    if (object._status == Status::Deleted || object._status == Status::Invalid) return true;
    if (enforceDeny) {
        std::vector<uint64_t> visited;
        if (!checkDeny(object, visited, error)) return false;
    }
    // Read before the status is overwritten, as the end of the function depends on it.
    const bool wasInserted = object._status == Status::Inserted;
    const uint64_t key = object.key();
    // Set before the relationships are followed, so a cascade that comes back to this object
    // returns at once. Loading still works afterwards, since ensureLoaded and ensureMembers search
    // from the parent and do not meet this status.
    object._status = Status::Deleted;
    track(object);
    for (const auto& r : object._entity->relationships()) {
        const auto* inverse = r.inverse;
        if (r.toMany) {
            if (!ensureMembers(object, r)) continue;
            // A copy, because a cascaded member takes itself out of this very list through its
            // inverse while the loop runs.
            const auto members = *object.list(r.index);
            for (int64_t pk : members) {
                auto member = materialize(*r.destination, pk);
                if (r.deleteRule == DeleteRule::Cascade) {
                    removeObject(*member, false, nullptr);
                } else if (ensureLoaded(*member) && member->_status != Status::Deleted &&
                           member->_row.refs[inverse->index] == object._pk) {
                    member->_row.refs[inverse->index] = 0;
                    member->setDirtyRelationship(inverse->index);
                    markChanged(*member);
                }
            }
            object.list(r.index)->clear();
        } else {
            if (!ensureLoaded(object) || !object._row.refs[r.index]) continue;
            auto target = materialize(*r.destination, object._row.refs[r.index]);
            if (r.deleteRule == DeleteRule::Cascade) {
                // The reverse of the to-many case: the single target is deleted here, or else this
                // object is taken out of the target's list or reference below.
                removeObject(*target, false, nullptr);
            } else if (inverse && inverse->toMany) {
                if (ensureMembers(*target, *inverse)) {
                    eraseValue(*target->list(inverse->index), object._pk);
                    target->setDirtyRelationship(inverse->index);
                    markChanged(*target);
                }
            } else if (inverse && ensureLoaded(*target) && target->_row.refs[inverse->index] == object._pk) {
                target->_row.refs[inverse->index] = 0;
                target->setDirtyRelationship(inverse->index);
                markChanged(*target);
            }
        }
    }
    if (wasInserted) {
        // Never saved here: it simply goes away.
        object._status = Status::Invalid;
        // Both maps forget the key, but _changeOrder still owns the object, so the caller's
        // reference remains valid.
        _changed.erase(key);
        _registered.erase(key);
    }
    return true;
}

// ---- public operations

std::shared_ptr<Object> Context::insert(std::string_view entityName, core::Error* error) {
    checkMainQueue(*this, "an insert");
    // Held for the whole insert, from reserving the key to entering the object among the changes.
    ChainLock lock(this);
    const EntityDescription* entity = _model->entity(entityName);
    if (!entity) {
        setError(error, ErrorCode::InvalidRequest, "unknown entity " + std::string(entityName));
        return nullptr;
    }
    // The key is reserved now and not at the save, so other objects can refer to the new one at
    // once. If the store gives none, nothing has been created yet.
    auto pk = rootStore().reservePrimaryKey(*entity, error);
    if (!pk) return nullptr;
    auto object = std::make_shared<Object>(Object::Token(), _model, *entity, *pk, weak_from_this());
    object->_row.attributes.reserve(entity->attributes().size());
    for (const auto& a : entity->attributes())
        object->_row.attributes.push_back(a.defaultValue);
    object->_row.refs.assign(entity->relationships().size(), 0);
    for (const auto& r : entity->relationships()) {
        // An empty list counts as loaded. Without it ensureMembers would go looking for the
        // members of a row that has not been saved.
        if (r.toMany) object->list(r.index).emplace();
    }
    object->_loaded = true;
    object->_status = Status::Inserted;
    // Puts the object in _changed only; registered looks there first and finds it without an entry
    // in _registered.
    track(*object);
    return object;
}

bool Context::deleteObject(const std::shared_ptr<Object>& object, core::Error* error) {
    checkMainQueue(*this, "a delete");
    // A null object gets the same error. The comparison also fails when the object's context no
    // longer exists.
    if (!object || object->_context.lock().get() != this)
        return setError(error, ErrorCode::InvalidRequest, "the object belongs to another context");
    ChainLock lock(this);
    return removeObject(*object, true, error);
}

std::shared_ptr<Object> Context::objectWithIdText(std::string_view text) {
    checkMainQueue(*this, "an object-id lookup");
    // This may open the store, and it is done before the chain is locked.
    const std::string uuid = storeUuid();
    ChainLock lock(this);
    auto id = parseObjectId(text, uuid, *_model);
    if (!id) return nullptr;
    RowData row;
    // Checks that the row exists as seen from here, unsaved changes included, before an object is
    // made for it.
    if (viewRow(*id->entity, id->pk, row, true, nullptr) != View::Present) return nullptr;
    auto object = materialize(*id->entity, id->pk);
    if (object->_status == Status::Deleted || object->_status == Status::Invalid) return nullptr;
    // The row just read is used, which saves a second query. An object with values keeps its own.
    if (!object->_loaded) {
        object->_row = std::move(row);
        object->_loaded = true;
    }
    return object;
}

// Setting a value back to what it was does not take the object out of _changed, so this still
// answers true.
bool Context::hasChanges() const {
    std::lock_guard lock(_mutex);
    return !_changed.empty();
}

std::vector<std::shared_ptr<Object>> Context::objectsWithStatus(Status status) const {
    checkMainQueue(*this, "the changed objects");
    std::lock_guard lock(_mutex);
    std::vector<std::shared_ptr<Object>> out;
    for (const auto& [key, object] : _changed) {
        if (object->_status == status) out.push_back(object->shared_from_this());
    }
    // The map has no fixed order; sorting by key gives the same order for the same set of objects.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->key() < b->key(); });
    return out;
}

std::vector<std::shared_ptr<Object>> Context::insertedObjects() const {
    return objectsWithStatus(Status::Inserted);
}
std::vector<std::shared_ptr<Object>> Context::updatedObjects() const {
    return objectsWithStatus(Status::Updated);
}
std::vector<std::shared_ptr<Object>> Context::deletedObjects() const {
    return objectsWithStatus(Status::Deleted);
}

// Drops the stale values of objects held here rather than copying new ones in. Just this context
// is locked, since the work touches its own maps and no ancestor.
void Context::mergeChanges(const core::Notification& notification) {
    checkMainQueue(*this, "a merge of changes");
    auto changes = SavedChanges::of(notification);
    // Skips notifications that carry no changes, this context's own save and saves to another
    // store, whose row numbers mean different rows.
    if (!changes || notification.object == this || changes->storeUuid != storeUuid()) return;
    std::lock_guard lock(_mutex);
    for (const auto& ref : changes->updated) {
        auto object = registered(objectKey(ref.entity->index(), ref.pk));
        // Local changes win; an unchanged object reads its values again on next use.
        if (!object || object->_status != Status::Clean) continue;
        // Clearing the flag makes ensureLoaded read the row again, and emptying the lists does the
        // same for ensureMembers.
        object->_loaded = false;
        object->_row = RowData();
        object->_lists.clear();
    }
    // A delete wins over local changes: the object turns Invalid and leaves _changed, whatever was
    // altered in it.
    for (const auto& ref : changes->deleted) {
        auto object = registered(objectKey(ref.entity->index(), ref.pk));
        if (!object) continue;
        object->_status = Status::Invalid;
        _changed.erase(object->key());
        _registered.erase(object->key());
    }
}

// Runs the block at once when the caller is already on the context's queue or main thread. Waiting
// there for its own queue would never end.
void Context::performBlockAndWait(const std::function<void()>& block) {
    if (_concurrency == Concurrency::MainQueue) {
        if (core::RunLoop::isMainThread())
            block();
        else
            core::DispatchQueue::main()->sync(block);
        return;
    }
    std::shared_ptr<core::DispatchQueue> queue;
    {
        std::lock_guard lock(_queueMutex);
        if (!_queue) _queue = core::DispatchQueue::createSerial("store.context");
        // The copy lets the lock go before the block runs. _queueMutex is not recursive, so a
        // block that calls performBlock on this context would otherwise lock up.
        queue = _queue;
    }
    if (queue->isCurrent())
        block();
    else
        queue->sync(block);
}

// Queues the block and returns, even when called on the context's own queue. Blocks from here and
// from performBlockAndWait share one serial queue, made by whichever is called first.
void Context::performBlock(std::function<void()> block) {
    if (_concurrency == Concurrency::MainQueue) {
        core::DispatchQueue::main()->async(std::move(block));
        return;
    }
    std::shared_ptr<core::DispatchQueue> queue;
    {
        std::lock_guard lock(_queueMutex);
        if (!_queue) _queue = core::DispatchQueue::createSerial("store.context");
        queue = _queue;
    }
    queue->async(std::move(block));
}

} // namespace store
