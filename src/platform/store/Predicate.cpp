/*
 * Builds trees of conditions and prints them as text. Each factory fills a fresh Node and hands it
 * over as a pointer to const, so a node no longer changes once a Predicate holds it, and copies of
 * a Predicate can share one tree. Nothing is checked here: an unknown key path or a value of the
 * wrong type shows only when resolveCondition() matches the tree with an entity.
 */
#include "store/Predicate.h"

#include "store/Object.h"
#include "store/detail/Conditions.h"

#include <cstdio>

namespace store {

using Node = Predicate::Node;

Predicate::Predicate()
    : _node(std::make_shared<Node>()) {}

Predicate Predicate::compare(std::string keyPath, Op op, core::Value value) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Compare;
    n->keyPath = std::move(keyPath);
    n->op = op;
    n->value = std::move(value);
    return Predicate(std::move(n));
}

Predicate Predicate::isNull(std::string keyPath) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::IsNull;
    n->keyPath = std::move(keyPath);
    return Predicate(std::move(n));
}

Predicate Predicate::isNotNull(std::string keyPath) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::IsNotNull;
    n->keyPath = std::move(keyPath);
    return Predicate(std::move(n));
}

Predicate Predicate::length(std::string keyPath, Op op, int64_t length) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Length;
    n->keyPath = std::move(keyPath);
    n->op = op;
    n->value = core::Value(static_cast<long long>(length));
    return Predicate(std::move(n));
}

// Keeps the object's entity name and row number as they are at this call, not the object itself,
// so a predicate does not keep the object alive. For a null object refPk stays 0, which resolving
// turns into an is-null test.
Predicate Predicate::refersTo(std::string keyPath, const std::shared_ptr<Object>& object) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::RefersTo;
    n->keyPath = std::move(keyPath);
    if (object) {
        n->refEntity = object->entity().name();
        n->refPk = object->_pk;
    }
    return Predicate(std::move(n));
}

Predicate Predicate::all(std::vector<Predicate> predicates) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::And;
    n->children = std::move(predicates);
    return Predicate(std::move(n));
}

Predicate Predicate::any(std::vector<Predicate> predicates) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Or;
    n->children = std::move(predicates);
    return Predicate(std::move(n));
}

// A Not node has exactly one child: description() and evaluate() read children[0] without looking
// at the size.
Predicate Predicate::operator!() const {
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Not;
    n->children = {*this};
    return Predicate(std::move(n));
}

Predicate Predicate::mapKeyPaths(const std::function<std::string(const std::string&)>& fn) const {
    // The copied node still shares its children with this predicate. The loop below puts a mapped
    // copy in place of each, so the original tree keeps its key paths.
    auto n = std::make_shared<Node>(*_node);
    // Groups, Not and True carry no key path, so fn is not asked about an empty one.
    if (!n->keyPath.empty()) n->keyPath = fn(n->keyPath);
    for (auto& child : n->children)
        child = child.mapKeyPaths(fn);
    return Predicate(std::move(n));
}

namespace {

const char* opText(Predicate::Op op) {
    switch (op) {
    case Predicate::Op::Equal:
        return "==";
    case Predicate::Op::NotEqual:
        return "!=";
    case Predicate::Op::Less:
        return "<";
    case Predicate::Op::LessOrEqual:
        return "<=";
    case Predicate::Op::Greater:
        return ">";
    case Predicate::Op::GreaterOrEqual:
        return ">=";
    }
    return "?";
}

std::string valueText(const core::Value& v) {
    char buf[64];
    switch (v.type()) {
    case core::Value::Type::Null:
        return "nil";
    case core::Value::Type::Bool:
        return *v.asBool() ? "YES" : "NO";
    case core::Value::Type::Integer:
        return std::to_string(*v.asInt());
    case core::Value::Type::Double:
        std::snprintf(buf, sizeof buf, "%g", *v.asDouble());
        return buf;
    case core::Value::Type::String:
        return "\"" + *v.asString() + "\"";
    case core::Value::Type::Date:
        std::snprintf(buf, sizeof buf, "date(%.3f)", v.asDate()->timeIntervalSince1970());
        return buf;
    default:
        return "<value>";
    }
}

} // namespace

std::string Predicate::description() const {
    const Node& n = *_node;
    switch (n.kind) {
    case Node::Kind::True:
        return "TRUEPREDICATE";
    case Node::Kind::Compare:
        return n.keyPath + " " + opText(n.op) + " " + valueText(n.value);
    case Node::Kind::IsNull:
        return n.keyPath + " == nil";
    case Node::Kind::IsNotNull:
        return n.keyPath + " != nil";
    case Node::Kind::Length:
        return n.keyPath + ".length " + opText(n.op) + " " + valueText(n.value);
    case Node::Kind::RefersTo:
        // With refPk 7 and the entity Workout this gives "workout == Workout#7".
        return n.keyPath +
               " == " + (n.refPk ? n.refEntity + "#" + std::to_string(n.refPk) : std::string("nil"));
    case Node::Kind::Not:
        return "NOT " + n.children[0].description();
    case Node::Kind::And:
    case Node::Kind::Or: {
        // An empty group prints what it evaluates to: And without children holds for every object,
        // Or without children for none. The loop would print "()" for both.
        if (n.children.empty()) return n.kind == Node::Kind::And ? "TRUEPREDICATE" : "FALSEPREDICATE";
        std::string s = "(";
        for (size_t i = 0; i < n.children.size(); ++i) {
            if (i) s += n.kind == Node::Kind::And ? " AND " : " OR ";
            s += n.children[i].description();
        }
        return s + ")";
    }
    }
    return {};
}

} // namespace store
