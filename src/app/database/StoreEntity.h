#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {
class Object;
}

// A typed view of one row of the application store. Cheap to copy: it shares the context's
// object for the row, so two views of the same row compare equal. A view may be empty (no
// row); an empty view reads every value as empty and ignores changes, as a lookup that found
// nothing would. Changes go into the context and last once the store facade (or the stack
// owner) saves.
class StoreEntity {
public:
    StoreEntity() = default;

    explicit operator bool() const { return _object != nullptr; }
    const std::shared_ptr<store::Object>& object() const { return _object; }
    friend bool operator==(const StoreEntity& a, const StoreEntity& b) { return a._object == b._object; }

protected:
    // An object of another entity gives an empty view.
    StoreEntity(std::shared_ptr<store::Object> object, std::string_view entityName);

    // Empty values read as 0, false or none.
    int integer(std::string_view key) const;
    int64_t integer64(std::string_view key) const;
    std::optional<int> optionalInteger(std::string_view key) const;
    float floating(std::string_view key) const;
    bool flag(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<core::Date> date(std::string_view key) const;
    void setValue(std::string_view key, const core::Value& value);

    std::shared_ptr<store::Object> toOne(std::string_view key) const;
    void setToOne(std::string_view key, const StoreEntity& entity);
    std::vector<std::shared_ptr<store::Object>> toMany(std::string_view key) const;
    void addToMany(std::string_view key, const StoreEntity& member);

    template <class Entity>
    static std::vector<Entity> wrapAll(const std::vector<std::shared_ptr<store::Object>>& rows) {
        std::vector<Entity> out;
        out.reserve(rows.size());
        for (const auto& row : rows)
            out.emplace_back(row);
        return out;
    }

    std::shared_ptr<store::Object> _object;
};

// Empty values as none.
inline core::Value optionalValue(const std::optional<std::string>& v) {
    return v ? core::Value(*v) : core::Value();
}
inline core::Value optionalValue(const std::optional<core::Date>& v) {
    return v ? core::Value(*v) : core::Value();
}
inline core::Value optionalValue(const std::optional<int>& v) {
    return v ? core::Value(*v) : core::Value();
}
