#pragma once
#include "core/Date.h"
#include "core/Value.h"
#include "store/Model.h"
#include "store/detail/Row.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class Context;

// One stored object as one context sees it. A context holds at most one Object per row (the
// identity map). Values are read and written by attribute name; an empty attribute reads as
// none (null), which is not 0. Relationships keep their inverses in step: setting a member's
// to-one also adds it to (or removes it from) the owner's to-many, and the other way round.
//
// Calls lock the object's context; an object whose context is gone keeps the values it had
// loaded and refuses changes. Setters answer false for an unknown key, a value of the wrong
// type, an object of another context or entity, or a deleted object.
class Object : public std::enable_shared_from_this<Object> {
public:
    const EntityDescription& entity() const { return *_entity; }
    std::shared_ptr<Context> context() const { return _context.lock(); }

    // "x-store://<store uuid>/<Entity>/p<row>": fixed when the object is made, before its first
    // save, and valid after it (Context::objectWithIdText turns it back into the object).
    std::string objectIdText() const;

    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const;
    bool hasChanges() const;
    bool isFault() const;

    core::Value value(std::string_view key) const;
    bool setValue(std::string_view key, const core::Value& value);
    std::optional<int64_t> intValue(std::string_view key) const { return value(key).asInt(); }
    std::optional<double> doubleValue(std::string_view key) const { return value(key).asDouble(); }
    std::optional<bool> boolValue(std::string_view key) const { return value(key).asBool(); }
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<core::Date> dateValue(std::string_view key) const { return value(key).asDate(); }
    std::optional<std::vector<uint8_t>> dataValue(std::string_view key) const;
    bool setInt(std::string_view key, std::optional<int64_t> v);
    bool setDouble(std::string_view key, std::optional<double> v);
    bool setBool(std::string_view key, std::optional<bool> v);
    bool setString(std::string_view key, std::optional<std::string> v);
    bool setDate(std::string_view key, std::optional<core::Date> v);
    bool setData(std::string_view key, std::optional<std::vector<uint8_t>> v);
    // Every attribute by name; empty ones as null.
    core::Dictionary attributeValues() const;

    std::shared_ptr<Object> toOne(std::string_view key) const;
    bool setToOne(std::string_view key, const std::shared_ptr<Object>& object);
    // Members in order (ordered relationships: the order they were added or arranged).
    std::vector<std::shared_ptr<Object>> toMany(std::string_view key) const;
    size_t toManyCount(std::string_view key) const;
    bool addToMany(std::string_view key, const std::shared_ptr<Object>& member);
    bool insertIntoMany(std::string_view key, const std::shared_ptr<Object>& member, size_t index);
    bool removeFromMany(std::string_view key, const std::shared_ptr<Object>& member);
    // Makes exactly these the members, in this order (the others lose their link).
    bool setToMany(std::string_view key, const std::vector<std::shared_ptr<Object>>& members);

    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    friend class Context;
    friend class Predicate;
    enum class Status : uint8_t { Clean, Inserted, Updated, Deleted, Invalid };

    // Only contexts make objects.
    struct Token {
        explicit Token() = default;
    };

public:
    // The model is held so that the entity stays valid for as long as the object lives, also
    // after its context and store have been let go.
    Object(Token, std::shared_ptr<const Model> model, const EntityDescription& entity, int64_t pk,
           std::weak_ptr<Context> context);

private:
    uint64_t key() const { return detail::objectKey(_entity->index(), _pk); }
    bool anyDirtyValue() const;
    // An inserted object is written whole: it keeps no marks.
    void setDirty(size_t slot) {
        if (_status == Status::Inserted) return;
        if (_dirty.empty()) _dirty.assign(_entity->attributes().size() + _entity->relationships().size(), 0);
        _dirty[slot] = 1;
    }
    bool dirtyAttribute(size_t i) const {
        return _status == Status::Inserted || (!_dirty.empty() && _dirty[i]);
    }
    bool dirtyRelationship(size_t i) const {
        return _status == Status::Inserted || (!_dirty.empty() && _dirty[_entity->attributes().size() + i]);
    }
    void setDirtyRelationship(size_t i) { setDirty(_entity->attributes().size() + i); }
    std::optional<std::vector<int64_t>>& list(size_t i) {
        if (_lists.empty()) _lists.resize(_entity->relationships().size());
        return _lists[i];
    }

    const std::shared_ptr<const Model> _model;
    const EntityDescription* _entity; // one of _model's
    const int64_t _pk;
    const std::weak_ptr<Context> _context;
    Status _status = Status::Clean;
    bool _loaded = false; // _row holds the attributes and to-one links
    detail::RowData _row;
    // By relationship index, to-many only: member rows, once loaded.
    std::vector<std::optional<std::vector<int64_t>>> _lists;
    // Attributes, then relationships: changed since the last save.
    std::vector<uint8_t> _dirty;
};

} // namespace store
