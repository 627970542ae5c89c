/*
 * Turns entity descriptions built in code into a checked, linked model that callers get as const.
 * The builder calls only append to an EntityDescription; lookups by key work once Model::create
 * has filled its two indexes. create makes two passes: the first checks names and defaults and
 * numbers everything, the second resolves destinations and inverses into pointers, which needs all
 * entities in place. Those pointers lead to entities the model owns on the heap, so they hold as
 * long as the model does.
 */
#include "store/Model.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace store {

namespace {

std::string lower(std::string s) {
    // Each char is taken as unsigned because tolower does not accept the negative numbers that
    // bytes above 127 can become.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Names become table and column names; only plain identifiers are allowed, and the "st_"
// prefix is kept for the store's own tables and columns.
bool isIdentifier(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    // The first character may not be a digit: "_note1" passes, "1note" does not.
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    // Compared in lower case because SQLite ignores case in names: "ST_x" would clash with "st_x".
    const std::string name = lower(s);
    return name.rfind("st_", 0) != 0 && name.rfind("sqlite_", 0) != 0; // SQLite keeps sqlite_ for itself
}

} // namespace

bool normalizeAttributeValue(AttributeType type, const core::Value& in, core::Value& out) {
    // Null is accepted before the type is looked at, for required attributes too: whether a
    // required value is present is a question for the save, not for this conversion.
    if (in.isNull()) {
        out = core::Value();
        return true;
    }
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: {
        if (!in.isNumber()) return false;
        // A double loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        int64_t v =
            in.type() == core::Value::Type::Double ? static_cast<int64_t>(*in.asDouble()) : *in.asInt();
        // Keeps the low 16 bits instead of refusing a larger number: 70000 becomes 70000 - 65536 =
        // 4464.
        if (type == AttributeType::Integer16) v = static_cast<int16_t>(v);
        if (type == AttributeType::Integer32) v = static_cast<int32_t>(v);
        out = core::Value(static_cast<long long>(v));
        return true;
    }
    case AttributeType::Float:
        if (!in.isNumber()) return false;
        // The trip through float drops the extra digits at once, so 0.1 comes out as about
        // 0.10000000149.
        out = core::Value(static_cast<double>(static_cast<float>(*in.asDouble())));
        return true;
    case AttributeType::Double:
        if (!in.isNumber()) return false;
        out = core::Value(*in.asDouble());
        return true;
    case AttributeType::Boolean:
        if (!in.isNumber()) return false;
        out = core::Value(*in.asBool());
        return true;
    case AttributeType::String:
    // Bytes travel as text inside a core::Value, so both types take the same check.
    case AttributeType::Binary:
        if (!in.asString()) return false;
        out = in;
        return true;
    case AttributeType::Date:
        if (!in.asDate()) return false;
        out = in;
        return true;
    }
    // Reached only with a type outside the enumeration, since each case above returns.
    return false;
}

EntityDescription::EntityDescription(std::string name)
    : _name(std::move(name)) {}

// Checks nothing: a bad name or a default that does not fit is reported only by Model::create.
EntityDescription& EntityDescription::addAttribute(std::string name, AttributeType type,
                                                   AttributeOptions options) {
    AttributeDescription a;
    a.name = std::move(name);
    a.type = type;
    a.optional = options.optional;
    a.defaultValue = std::move(options.defaultValue);
    _attributes.push_back(std::move(a));
    return *this;
}

EntityDescription& EntityDescription::addToOne(std::string name, std::string destination,
                                               RelationshipOptions options) {
    RelationshipDescription r;
    r.name = std::move(name);
    r.destinationName = std::move(destination);
    r.inverseName = std::move(options.inverse);
    r.deleteRule = options.deleteRule;
    r.ordered = options.ordered;
    r.optional = options.optional;
    _relationships.push_back(std::move(r));
    return *this;
}

EntityDescription& EntityDescription::addToMany(std::string name, std::string destination,
                                                RelationshipOptions options) {
    // Built as a to-one and then switched over; back() is the relationship just appended.
    addToOne(std::move(name), std::move(destination), std::move(options));
    _relationships.back().toMany = true;
    return *this;
}

// Null for every name until Model::create has filled the index. Names match with their exact case.
const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
    auto it = _attributeIndex.find(name);
    return it == _attributeIndex.end() ? nullptr : &_attributes[it->second];
}

const RelationshipDescription* EntityDescription::relationship(std::string_view name) const {
    auto it = _relationshipIndex.find(name);
    return it == _relationshipIndex.end() ? nullptr : &_relationships[it->second];
}

const EntityDescription* Model::entity(std::string_view name) const {
    for (auto& e : _entities) {
        if (e->_name == name) return e.get();
    }
    return nullptr;
}

std::shared_ptr<const Model> Model::create(std::string name, int version,
                                           std::vector<EntityDescription> entities, std::string* error) {
    auto bad = [error](std::string message) -> std::shared_ptr<const Model> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    // The constructor is private, so make_shared could not reach it.
    std::shared_ptr<Model> model(new Model());
    model->_name = std::move(name);
    model->_version = version;
    if (model->_name.empty()) return bad("a model needs a name");
    // At most 65534 entities pass, so the highest index is 65533.
    if (entities.size() >= 0xFFFF) return bad("too many entities");

    // Holds lower-case names: "Workout" and "workout" would be one table to SQLite.
    std::set<std::string> entityNames;
    for (auto& source : entities) {
        auto e = std::make_unique<EntityDescription>(std::move(source));
        if (!isIdentifier(e->_name)) return bad("bad entity name \"" + e->_name + "\"");
        if (!entityNames.insert(lower(e->_name)).second) return bad("duplicate entity " + e->_name);
        // Equals the position the entity takes at the end of this round, so entityAt(index())
        // gives the same entity back.
        e->_index = model->_entities.size();
        // One set for attributes and relationships together, so that a key names just one of them
        // within an entity.
        std::set<std::string> keys;
        for (size_t i = 0; i < e->_attributes.size(); ++i) {
            auto& a = e->_attributes[i];
            a.index = i;
            if (!isIdentifier(a.name) || !keys.insert(lower(a.name)).second)
                return bad("bad or duplicate key " + e->_name + "." + a.name);
            core::Value normalized;
            if (!normalizeAttributeValue(a.type, a.defaultValue, normalized))
                return bad("default of " + e->_name + "." + a.name + " does not fit its type");
            // From here on the default has its attribute's type, with integers already cut and
            // floats rounded.
            a.defaultValue = std::move(normalized);
            e->_attributeIndex.emplace(a.name, i);
        }
        for (size_t i = 0; i < e->_relationships.size(); ++i) {
            auto& r = e->_relationships[i];
            r.index = i;
            if (!isIdentifier(r.name) || !keys.insert(lower(r.name)).second)
                return bad("bad or duplicate key " + e->_name + "." + r.name);
            e->_relationshipIndex.emplace(r.name, i);
        }
        model->_entities.push_back(std::move(e));
    }

    // A relationship may point to an entity later in the list or to its own, so linking waits
    // until all are stored.
    for (auto& e : model->_entities) {
        for (auto& r : e->_relationships) {
            std::string where = e->_name + "." + r.name;
            r.entity = e.get();
            r.destination = model->entity(r.destinationName);
            if (!r.destination) return bad(where + ": unknown destination " + r.destinationName);
            if (r.ordered && !r.toMany) return bad(where + ": only to-many relationships are ordered");
            if (!r.inverseName.empty()) {
                r.inverse = r.destination->relationship(r.inverseName);
                // Both sides must name each other: if Set.workout names the inverse "sets", then
                // Workout.sets must name "workout" and lead to Set. Without the destination check,
                // a "sets" that leads to a third entity could pass.
                if (!r.inverse || r.inverse->inverseName != r.name || r.inverse->destinationName != e->_name)
                    return bad(where + ": inverse " + r.inverseName + " does not link back");
            }
            // Members of a to-many relationship are found through the link each member keeps
            // to its owner, so every to-many needs a to-one inverse.
            if (r.toMany && (!r.inverse || r.inverse->toMany))
                return bad(where + ": a to-many relationship needs a to-one inverse");
        }
    }
    return model;
}

} // namespace store
