/*
 * Reads and writes one row by attribute name for all entity classes, which add only names and
 * types. The constructor settles whether the view has a row, and every access checks that before
 * touching the object. Reads then fall back to 0, false, none or an empty list, and writes do
 * nothing, so callers can chain links without testing each step.
 */
#include "app/database/StoreEntity.h"

#include "store/Object.h"

StoreEntity::StoreEntity(std::shared_ptr<store::Object> object, std::string_view entityName) {
    // The name is compared before the pointer is moved, as the object is needed for the check. On
    // a mismatch _object stays null.
    if (object && object->entity().name() == entityName) _object = std::move(object);
}

int StoreEntity::integer(std::string_view key) const {
    // The store hands integers over in 64 bits; the cast narrows them, so larger values belong in
    // integer64.
    return _object ? static_cast<int>(_object->intValue(key).value_or(0)) : 0;
}

int64_t StoreEntity::integer64(std::string_view key) const {
    return _object ? _object->intValue(key).value_or(0) : 0;
}

std::optional<int> StoreEntity::optionalInteger(std::string_view key) const {
    if (!_object) return std::nullopt;
    auto value = _object->intValue(key);
    // Keeps a stored 0 apart from no value, which integer() cannot do.
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

float StoreEntity::floating(std::string_view key) const {
    return _object ? static_cast<float>(_object->doubleValue(key).value_or(0.0)) : 0.0f;
}

bool StoreEntity::flag(std::string_view key) const {
    return _object ? _object->boolValue(key).value_or(false) : false;
}

std::optional<std::string> StoreEntity::text(std::string_view key) const {
    return _object ? _object->stringValue(key) : std::nullopt;
}

std::optional<core::Date> StoreEntity::date(std::string_view key) const {
    return _object ? _object->dateValue(key) : std::nullopt;
}

void StoreEntity::setValue(std::string_view key, const core::Value& value) {
    if (_object) _object->setValue(key, value);
}

std::shared_ptr<store::Object> StoreEntity::toOne(std::string_view key) const {
    return _object ? _object->toOne(key) : nullptr;
}

void StoreEntity::setToOne(std::string_view key, const StoreEntity& entity) {
    // Only the owner is checked: an empty entity hands a null target to the row, unlike addToMany,
    // which skips empty members.
    if (_object) _object->setToOne(key, entity._object);
}

std::vector<std::shared_ptr<store::Object>> StoreEntity::toMany(std::string_view key) const {
    return _object ? _object->toMany(key) : std::vector<std::shared_ptr<store::Object>>{};
}

void StoreEntity::addToMany(std::string_view key, const StoreEntity& member) {
    if (_object && member._object) _object->addToMany(key, member._object);
}
