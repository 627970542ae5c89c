#pragma once
#include "core/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace store {

enum class AttributeType { Integer16, Integer32, Integer64, Float, Double, Boolean, String, Date, Binary };

// What happens to the related objects when an object is deleted.
enum class DeleteRule {
    Nullify, // they lose their link to it
    Cascade, // they are deleted too
    Deny,    // the delete is refused while the relationship holds objects
};

struct AttributeOptions {
    // A required attribute must hold a value when its object is saved.
    bool optional = true;
    // Given to every new object (null: none). Converted to the attribute's type.
    core::Value defaultValue = {};
};

struct RelationshipOptions {
    // The relationship of the destination that links back. A to-many relationship needs one
    // (and it must be a to-one); a to-one may do without.
    std::string inverse = {};
    DeleteRule deleteRule = DeleteRule::Nullify;
    // To-many only: the objects keep the order in which they were added.
    bool ordered = false;
    // A required to-one must hold an object when its object is saved.
    bool optional = true;
};

class EntityDescription;

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::Integer64;
    bool optional = true;
    core::Value defaultValue;
    size_t index = 0;
};

struct RelationshipDescription {
    std::string name;
    std::string destinationName;
    std::string inverseName;
    bool toMany = false;
    bool ordered = false;
    bool optional = true;
    DeleteRule deleteRule = DeleteRule::Nullify;
    size_t index = 0;
    // Linked by Model::create.
    const EntityDescription* entity = nullptr;
    const EntityDescription* destination = nullptr;
    const RelationshipDescription* inverse = nullptr;
};

// One kind of stored object: its typed attributes and its relationships. Built in code, then
// handed to Model::create, which checks and links the entities.
class EntityDescription {
public:
    explicit EntityDescription(std::string name);

    EntityDescription& addAttribute(std::string name, AttributeType type, AttributeOptions options = {});
    EntityDescription& addToOne(std::string name, std::string destination, RelationshipOptions options = {});
    EntityDescription& addToMany(std::string name, std::string destination, RelationshipOptions options);

    const std::string& name() const { return _name; }
    size_t index() const { return _index; }
    const std::vector<AttributeDescription>& attributes() const { return _attributes; }
    const std::vector<RelationshipDescription>& relationships() const { return _relationships; }
    const AttributeDescription* attribute(std::string_view name) const;
    const RelationshipDescription* relationship(std::string_view name) const;

private:
    friend class Model;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::string _name;
    size_t _index = 0;
    std::vector<AttributeDescription> _attributes;
    std::vector<RelationshipDescription> _relationships;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> _attributeIndex;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> _relationshipIndex;
};

// A named, versioned set of entities. The version only grows: a store written by a newer
// model is not opened by an older one. Between versions only additions are allowed (new
// entities, attributes and relationships); the store adds them when it opens.
class Model {
public:
    // Nullptr, with the reason in *error, when the entities do not form a model: names that are
    // not identifiers or clash, unknown destinations, inverses that do not match, to-many
    // relationships without a to-one inverse, defaults of the wrong type.
    static std::shared_ptr<const Model> create(std::string name, int version,
                                               std::vector<EntityDescription> entities,
                                               std::string* error = nullptr);

    const std::string& name() const { return _name; }
    int version() const { return _version; }
    size_t entityCount() const { return _entities.size(); }
    const EntityDescription& entityAt(size_t index) const { return *_entities[index]; }
    const EntityDescription* entity(std::string_view name) const;

private:
    Model() = default;
    std::string _name;
    int _version = 0;
    std::vector<std::unique_ptr<EntityDescription>> _entities;
};

// Converts a value to what an attribute of the type holds: integers cut to their width,
// floats rounded to single precision, texts and bytes as text, dates as dates. Null stays
// null; false when the value does not fit the type.
bool normalizeAttributeValue(AttributeType type, const core::Value& in, core::Value& out);

} // namespace store
