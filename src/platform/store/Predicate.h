#pragma once
#include "core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace store {

class Object;

// A typed condition on the objects of one entity. Key paths name an attribute, or a to-one
// relationship, of the entity, possibly through to-one relationships ("workout.userId").
// Fetches turn it into SQL whose values are all bound parameters; the same condition is
// evaluated in memory on objects changed but not yet saved, with the same results.
//
// Rules, the same in SQL and in memory:
// - equal / notEqual treat an empty value as a value of its own: empty equals empty only;
// - less, greater and length comparisons are false when the value is empty (or a to-one on
//   the key path is empty);
// - numbers compare by value across integer, floating and boolean attributes; texts compare
//   by their bytes; dates by time.
class Predicate {
public:
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    // Matches every object.
    Predicate();

    static Predicate compare(std::string keyPath, Op op, core::Value value);
    static Predicate equal(std::string keyPath, core::Value value) {
        return compare(std::move(keyPath), Op::Equal, std::move(value));
    }
    static Predicate notEqual(std::string keyPath, core::Value value) {
        return compare(std::move(keyPath), Op::NotEqual, std::move(value));
    }
    static Predicate isNull(std::string keyPath);
    static Predicate isNotNull(std::string keyPath);
    // Compares the number of characters of a text attribute.
    static Predicate length(std::string keyPath, Op op, int64_t length);
    // The to-one relationship at keyPath holds exactly this object (null: holds none).
    static Predicate refersTo(std::string keyPath, const std::shared_ptr<Object>& object);
    static Predicate all(std::vector<Predicate> predicates);
    static Predicate any(std::vector<Predicate> predicates);

    Predicate operator!() const;
    friend Predicate operator&&(const Predicate& a, const Predicate& b) { return all({a, b}); }
    friend Predicate operator||(const Predicate& a, const Predicate& b) { return any({a, b}); }

    // A copy whose key paths went through fn (e.g. to rename the first key).
    Predicate mapKeyPaths(const std::function<std::string(const std::string&)>& fn) const;
    // Readable form for messages, e.g. (userId == 3 AND email == nil).
    std::string description() const;

    struct Node {
        enum class Kind { True, Compare, IsNull, IsNotNull, Length, RefersTo, And, Or, Not };
        Kind kind = Kind::True;
        std::string keyPath;
        Op op = Op::Equal;
        core::Value value;     // Compare: the value; Length: the length
        std::string refEntity; // RefersTo: entity and row of the object (0: none)
        int64_t refPk = 0;
        std::vector<Predicate> children;
    };
    const Node& node() const { return *_node; }

private:
    explicit Predicate(std::shared_ptr<const Node> node)
        : _node(std::move(node)) {}
    std::shared_ptr<const Node> _node;
};

} // namespace store
