/*
 * Gives access by key to the attributes and relationships of one stored object, while its context
 * does the loading and linking. Most calls follow one path: find the key in the entity, lock the
 * weakly held context, check the queue, take the context's lock, have it load what is needed, then
 * read the row or hand over the change. The object may outlive its context; attribute reads then
 * fall back on a row already loaded, and changes are refused. A to-many relationship is changed
 * through the to-one link that each member keeps to its owner.
 */
#include "store/Object.h"

#include "store/Context.h"
#include "store/detail/ContextInternals.h"

#include <algorithm>

namespace store {

// The entity is kept as a plain pointer, so it must belong to the model passed along, which the
// object shares to keep it alive.
Object::Object(Token, std::shared_ptr<const Model> model, const EntityDescription& entity, int64_t pk,
               std::weak_ptr<Context> context)
    : _model(std::move(model))
    , _entity(&entity)
    , _pk(pk)
    , _context(std::move(context)) {}

Object::~Object() = default;

// The text contains the store's uuid, which comes from the context, so it is empty once the
// context is gone.
std::string Object::objectIdText() const {
    auto context = _context.lock();
    if (!context) return {};
    return detail::formatObjectId(context->storeUuid(), *_entity, _pk);
}

// The status is read under the context's mutex. An object whose context is gone counts as neither
// inserted nor updated.
bool Object::isInserted() const {
    auto context = _context.lock();
    if (!context) return false;
    std::lock_guard lock(context->_mutex);
    return _status == Status::Inserted;
}

bool Object::isUpdated() const {
    auto context = _context.lock();
    if (!context) return false;
    std::lock_guard lock(context->_mutex);
    return _status == Status::Updated;
}

bool Object::isDeleted() const {
    auto context = _context.lock();
    // Unlike the other status questions, this one is still answered from the status when the
    // context is gone, so a deleted object does not seem to come back.
    if (!context) return _status == Status::Deleted || _status == Status::Invalid;
    std::lock_guard lock(context->_mutex);
    return _status == Status::Deleted || _status == Status::Invalid;
}

bool Object::hasChanges() const {
    auto context = _context.lock();
    if (!context) return false;
    std::lock_guard lock(context->_mutex);
    // A pending delete counts as a change; Invalid, which isDeleted also reports, does not.
    return _status == Status::Inserted || _status == Status::Updated || _status == Status::Deleted;
}

// Asking does not load the object, so it stays a fault.
bool Object::isFault() const {
    auto context = _context.lock();
    if (!context) return !_loaded;
    std::lock_guard lock(context->_mutex);
    return !_loaded;
}

core::Value Object::value(std::string_view key) const {
    const auto* attribute = _entity->attribute(key);
    // An unknown key reads as null, just like an attribute that holds nothing.
    if (!attribute) return {};
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "an object's value");
    if (!context) return _loaded ? _row.attributes[attribute->index] : core::Value();
    Context::ChainLock lock(context.get());
    // Reading a fault fills its row, hence the cast in a const method. A failed load also reads as
    // null.
    if (!context->ensureLoaded(const_cast<Object&>(*this))) return {};
    // The copy is made before the lock is released, so a later change does not reach the caller's
    // value.
    return _row.attributes[attribute->index];
}

bool Object::setValue(std::string_view key, const core::Value& value) {
    const auto* attribute = _entity->attribute(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    // An unknown key or a lost context is refused here; otherwise the context's answer is passed
    // on.
    if (!attribute || !context) return false;
    Context::ChainLock lock(context.get());
    return context->setAttribute(*this, *attribute, value);
}

std::optional<std::string> Object::stringValue(std::string_view key) const {
    const auto* attribute = _entity->attribute(key);
    // The type is checked first because Binary values are texts inside core::Value too and would
    // otherwise come out as strings.
    if (!attribute || attribute->type != AttributeType::String) return std::nullopt;
    auto v = value(key);
    if (!v.asString()) return std::nullopt;
    return *v.asString();
}

std::optional<std::vector<uint8_t>> Object::dataValue(std::string_view key) const {
    const auto* attribute = _entity->attribute(key);
    if (!attribute || attribute->type != AttributeType::Binary) return std::nullopt;
    auto v = value(key);
    if (!v.asString()) return std::nullopt;
    // The length comes from the string, so zero bytes are kept, and empty data gives an empty
    // vector rather than none.
    return std::vector<uint8_t>(v.asString()->begin(), v.asString()->end());
}

bool Object::setInt(std::string_view key, std::optional<int64_t> v) {
    // An absent value is passed on as null, which clears the attribute; the other typed setters do
    // the same.
    return setValue(key, v ? core::Value(static_cast<long long>(*v)) : core::Value());
}

bool Object::setDouble(std::string_view key, std::optional<double> v) {
    return setValue(key, v ? core::Value(*v) : core::Value());
}

bool Object::setBool(std::string_view key, std::optional<bool> v) {
    return setValue(key, v ? core::Value(*v) : core::Value());
}

bool Object::setString(std::string_view key, std::optional<std::string> v) {
    const auto* attribute = _entity->attribute(key);
    // normalizeAttributeValue accepts any text for both String and Binary, so only this check
    // keeps a string out of a Binary attribute. setData has the opposite check.
    if (!attribute || attribute->type != AttributeType::String) return false;
    return setValue(key, v ? core::Value(std::move(*v)) : core::Value());
}

bool Object::setDate(std::string_view key, std::optional<core::Date> v) {
    return setValue(key, v ? core::Value(*v) : core::Value());
}

bool Object::setData(std::string_view key, std::optional<std::vector<uint8_t>> v) {
    const auto* attribute = _entity->attribute(key);
    if (!attribute || attribute->type != AttributeType::Binary) return false;
    return setValue(key, v ? core::Value(std::string(v->begin(), v->end())) : core::Value());
}

// Holds an entry for each attribute, null where nothing could be read; relationships are left out.
core::Dictionary Object::attributeValues() const {
    core::Dictionary values;
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "an object's value");
    if (!context) {
        for (const auto& a : _entity->attributes())
            values[a.name] = _loaded ? _row.attributes[a.index] : core::Value();
        return values;
    }
    // One lock covers the whole loop, so the values belong to the same moment, unlike a series of
    // value() calls.
    Context::ChainLock lock(context.get());
    const bool loaded = context->ensureLoaded(const_cast<Object&>(*this));
    for (const auto& a : _entity->attributes())
        values[a.name] = loaded ? _row.attributes[a.index] : core::Value();
    return values;
}

std::shared_ptr<Object> Object::toOne(std::string_view key) const {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "an object's value");
    if (!r || r->toMany || !context) return nullptr;
    Context::ChainLock lock(context.get());
    if (!context->ensureLoaded(const_cast<Object&>(*this))) return nullptr;
    const int64_t pk = _row.refs[r->index];
    // A reference of 0 means that no object is linked.
    return pk ? context->materialize(*r->destination, pk) : nullptr;
}

bool Object::setToOne(std::string_view key, const std::shared_ptr<Object>& object) {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    if (!r || r->toMany || !context) return false;
    // The object must be of the very entity the relationship leads to and live in this same
    // context; one whose context is gone fails too. A null object passes and clears the link.
    if (object && (object->_entity != r->destination || object->_context.lock() != context)) return false;
    Context::ChainLock lock(context.get());
    return context->linkToOne(*this, *r, object.get());
}

std::vector<std::shared_ptr<Object>> Object::toMany(std::string_view key) const {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "an object's value");
    if (!r || !r->toMany || !context) return {};
    Context::ChainLock lock(context.get());
    auto& self = const_cast<Object&>(*this);
    std::vector<std::shared_ptr<Object>> loaded; // keeps members read along with the list alive
    // The list may be dereferenced only after this has succeeded.
    if (!context->ensureMembers(self, *r, nullptr, &loaded)) return {};
    std::vector<std::shared_ptr<Object>> members;
    const auto& pks = *self.list(r->index);
    members.reserve(pks.size());
    for (int64_t pk : pks)
        members.push_back(context->materialize(*r->destination, pk));
    return members;
}

size_t Object::toManyCount(std::string_view key) const {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "an object's value");
    if (!r || !r->toMany || !context) return 0;
    Context::ChainLock lock(context.get());
    auto& self = const_cast<Object&>(*this);
    // Counts the entries of the list without materializing the members. A failed read also gives
    // 0.
    return context->ensureMembers(self, *r) ? self.list(r->index)->size() : 0;
}

bool Object::addToMany(std::string_view key, const std::shared_ptr<Object>& member) {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    if (!r || !r->toMany || !context || !member) return false;
    if (member->_entity != r->destination || member->_context.lock() != context) return false;
    Context::ChainLock lock(context.get());
    // Only the member's link is about to change, so the owner's own status has to be checked here,
    // under the lock.
    if (_status == Status::Deleted || _status == Status::Invalid) return false;
    // Model::create guarantees that a to-many has a to-one inverse, so the pointer needs no check.
    // As the member has a single link, adding it here replaces its former owner.
    return context->linkToOne(*member, *r->inverse, this);
}

bool Object::insertIntoMany(std::string_view key, const std::shared_ptr<Object>& member, size_t index) {
    // Links the member first, which also makes all the checks on the key and the member; the rest
    // only moves it within the list.
    if (!addToMany(key, member)) return false;
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    if (!context) return false;
    const auto* r = _entity->relationship(key);
    Context::ChainLock lock(context.get());
    if (!context->ensureMembers(*this, *r)) return false;
    auto& members = *list(r->index);
    auto it = std::find(members.begin(), members.end(), member->_pk);
    if (it == members.end()) return false;
    members.erase(it);
    // The index counts positions after the member was taken out: with 5, 7, 9, moving 5 to index 1
    // gives 7, 5, 9. An index past the end puts it last.
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(std::min(index, members.size())),
                   member->_pk);
    // The position lives in this object's list, not in the member's link, so this object is marked
    // as changed as well.
    setDirtyRelationship(r->index);
    context->markChanged(*this);
    return true;
}

bool Object::removeFromMany(std::string_view key, const std::shared_ptr<Object>& member) {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    if (!r || !r->toMany || !context || !member) return false;
    if (member->_entity != r->destination || member->_context.lock() != context) return false;
    Context::ChainLock lock(context.get());
    // The member may be a fault, and its link is read from its row on the next line.
    if (!context->ensureLoaded(*member)) return false;
    // A member that belongs elsewhere or nowhere is already absent from here; going on would cut
    // its link to another owner.
    if (member->_row.refs[r->inverse->index] != _pk) return true;
    return context->linkToOne(*member, *r->inverse, nullptr);
}

bool Object::setToMany(std::string_view key, const std::vector<std::shared_ptr<Object>>& members) {
    const auto* r = _entity->relationship(key);
    auto context = _context.lock();
    if (context) detail::checkMainQueue(*context, "a change of an object");
    if (!r || !r->toMany || !context) return false;
    // All members are checked before the first link changes, so a null or foreign one leaves the
    // relationship as it was.
    for (const auto& m : members) {
        if (!m || m->_entity != r->destination || m->_context.lock() != context) return false;
    }
    Context::ChainLock lock(context.get());
    if (_status == Status::Deleted || _status == Status::Invalid || !context->ensureMembers(*this, *r))
        return false;
    std::vector<int64_t> wanted;
    for (const auto& m : members) {
        // A repeated member keeps its first place: 3, 5, 3 becomes 3, 5.
        if (std::find(wanted.begin(), wanted.end(), m->_pk) == wanted.end()) wanted.push_back(m->_pk);
    }
    // A copy, because unlinking members can change the list while this loop walks it.
    const auto current = *list(r->index);
    for (int64_t pk : current) {
        if (std::find(wanted.begin(), wanted.end(), pk) != wanted.end()) continue;
        auto old = context->materialize(*r->destination, pk);
        context->linkToOne(*old, *r->inverse, nullptr);
    }
    for (const auto& m : members) {
        if (!context->linkToOne(*m, *r->inverse, this)) return false;
    }
    // Linking settles who belongs here but not the order: with 1, 2, 3 held and 3, 1 wanted,
    // dropping 2 can leave 1, 3. The wanted order is then put in, and the object is marked here
    // only if the list differed.
    if (*list(r->index) != wanted) {
        *list(r->index) = std::move(wanted);
        setDirtyRelationship(r->index);
        context->markChanged(*this);
    }
    return true;
}

} // namespace store
