/*
 * Turns a Predicate, which holds only names, into a Condition bound to one entity, and evaluates
 * such conditions on rows in memory. Resolving comes first and is where errors are reported: it
 * looks up the key paths, converts the compared values and rewrites comparisons with null.
 * Evaluating has no way to report an error and relies on that work. It reads a value through the
 * key path, orders it against the condition's value as -1, 0 or 1, and lets the operator judge
 * that result.
 */
#include "store/detail/Conditions.h"

namespace store::detail {

namespace {

using Kind = Condition::Kind;
using NodeKind = Predicate::Node::Kind;
using Op = Predicate::Op;

// Defined by exclusion: whatever is not text, binary or date counts as a number, booleans too, and
// so would a type added later.
bool isNumeric(AttributeType t) {
    return t != AttributeType::String && t != AttributeType::Binary && t != AttributeType::Date;
}

// Answers false so that a failing caller can report and return in one statement. A null error
// drops the message.
bool setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Brings a compared value into the attribute's representation without cutting numbers to
// the attribute's width (an int16 attribute is never equal to 100000).
bool compareValueFor(const AttributeDescription& a, const core::Value& in, core::Value& out) {
    if (isNumeric(a.type)) {
        if (!in.isNumber()) return false;
        if (a.type == AttributeType::Float) {
            // Rounding to float and widening again gives the compared value a float's precision:
            // 0.1 becomes about 0.10000000149, the same double that 0.1f widens to. Left as the
            // double 0.1, it would not equal that.
            out = core::Value(static_cast<double>(static_cast<float>(*in.asDouble())));
        } else if (in.type() == core::Value::Type::Double) {
            // A fraction is kept for integer attributes too, so "count < 2.5" holds for 2 and not
            // for 3.
            out = core::Value(*in.asDouble());
        } else {
            out = core::Value(static_cast<long long>(*in.asInt()));
        }
        return true;
    }
    return normalizeAttributeValue(a.type, in, out);
}

// Fills a Condition that must come in fresh, since children are appended to it. On failure it may
// be left half filled; resolveCondition() then discards the whole tree.
bool resolveInto(const Predicate& predicate, const EntityDescription& entity, Condition& out,
                 std::string* error) {
    const auto& n = predicate.node();
    auto needPath = [&]() -> bool {
        auto path = resolveKeyPath(entity, n.keyPath, error);
        if (!path) return false;
        out.path = std::move(*path);
        return true;
    };
    switch (n.kind) {
    case NodeKind::True:
        out.kind = Kind::True;
        return true;
    case NodeKind::IsNull:
    case NodeKind::IsNotNull:
        out.kind = n.kind == NodeKind::IsNull ? Kind::IsNull : Kind::IsNotNull;
        return needPath();
    case NodeKind::Compare: {
        if (!needPath()) return false;
        if (!out.path.attribute)
            return setError(error, n.keyPath + ": compare a relationship with refersTo or isNull");
        // A comparison with null becomes IsNull or IsNotNull, so a Compare condition never carries
        // a null value. evaluate() counts on this when it meets an empty attribute. The ordering
        // operators have no meaning for null and are refused.
        if (n.value.isNull()) {
            if (n.op == Op::Equal || n.op == Op::NotEqual) {
                out.kind = n.op == Op::Equal ? Kind::IsNull : Kind::IsNotNull;
                return true;
            }
            return setError(error, n.keyPath + ": only == and != compare with nil");
        }
        out.kind = Kind::Compare;
        out.op = static_cast<int>(n.op);
        out.blob = out.path.attribute->type == AttributeType::Binary;
        if (!compareValueFor(*out.path.attribute, n.value, out.value))
            return setError(error, predicate.description() + ": value does not fit the attribute's type");
        return true;
    }
    case NodeKind::Length:
        if (!needPath()) return false;
        if (!out.path.attribute || out.path.attribute->type != AttributeType::String)
            return setError(error, n.keyPath + ": length applies to text attributes");
        out.kind = Kind::Length;
        out.op = static_cast<int>(n.op);
        out.value = n.value;
        return true;
    case NodeKind::RefersTo:
        if (!needPath()) return false;
        if (!out.path.relationship)
            return setError(error, n.keyPath + ": refersTo needs a to-one relationship");
        if (n.refPk == 0) {
            out.kind = Kind::IsNull;
            return true;
        }
        if (n.refEntity != out.path.relationship->destination->name()) {
            out.kind = Kind::False; // an object of another entity is never the one related
            return true;
        }
        // From here on a reference is an ordinary comparison of row numbers: valueAt() answers the
        // related row's number for a path that ends in a relationship.
        out.kind = Kind::Compare;
        out.op = static_cast<int>(Op::Equal);
        out.value = core::Value(static_cast<long long>(n.refPk));
        return true;
    case NodeKind::Not:
    case NodeKind::And:
    case NodeKind::Or:
        out.kind = n.kind == NodeKind::Not ? Kind::Not : n.kind == NodeKind::And ? Kind::And : Kind::Or;
        for (const auto& child : n.children) {
            Condition c;
            if (!resolveInto(child, entity, c, error)) return false;
            out.children.push_back(std::move(c));
        }
        return true;
    }
    return setError(error, "unknown predicate");
}

// Takes the sign of a three-way comparison, left side against right: cmp -1 satisfies Less,
// LessOrEqual and NotEqual.
bool applyOp(int op, int cmp) {
    switch (static_cast<Op>(op)) {
    case Op::Equal:
        return cmp == 0;
    case Op::NotEqual:
        return cmp != 0;
    case Op::Less:
        return cmp < 0;
    case Op::LessOrEqual:
        return cmp <= 0;
    case Op::Greater:
        return cmp > 0;
    case Op::GreaterOrEqual:
        return cmp >= 0;
    }
    return false;
}

// Ranks values of different kinds: null, then numbers and dates, then text, then the rest. This is
// also SQLite's order of storage classes, with blobs last.
int typeClass(const core::Value& v) {
    switch (v.type()) {
    case core::Value::Type::Null:
        return 0;
    case core::Value::Type::Bool:
    case core::Value::Type::Integer:
    case core::Value::Type::Double:
    case core::Value::Type::Date:
        return 1;
    case core::Value::Type::String:
        return 2;
    default:
        return 3;
    }
}

double asNumber(const core::Value& v) {
    if (auto d = v.asDate()) return d->timeIntervalSince1970();
    return v.doubleOr(0);
}

bool isExactInteger(const core::Value& v) {
    return v.type() == core::Value::Type::Integer || v.type() == core::Value::Type::Bool;
}

} // namespace

// Walks the path key by key. For "workout.userId" the first dot is at 7, so "workout" becomes a
// hop and the search goes on at 8 in its destination entity, where "userId" is the last key. A
// last key is tried as an attribute first, then as a relationship; a to-many is refused in either
// place. The result points to the model's descriptions and must not outlive them.
std::optional<KeyPath> resolveKeyPath(const EntityDescription& entity, const std::string& keyPath,
                                      std::string* error) {
    KeyPath path;
    const EntityDescription* current = &entity;
    size_t start = 0;
    while (true) {
        size_t dot = keyPath.find('.', start);
        std::string_view key(keyPath.data() + start,
                             (dot == std::string::npos ? keyPath.size() : dot) - start);
        const bool last = dot == std::string::npos;
        if (last) {
            if ((path.attribute = current->attribute(key))) return path;
            auto* r = current->relationship(key);
            if (r && !r->toMany) {
                path.relationship = r;
                return path;
            }
        } else {
            auto* r = current->relationship(key);
            if (r && !r->toMany) {
                path.hops.push_back(r);
                current = r->destination;
                start = dot + 1;
                continue;
            }
        }
        setError(error,
                 "\"" + keyPath + "\" is no key path of " + entity.name() + " through to-one relationships");
        return std::nullopt;
    }
}

std::optional<Condition> resolveCondition(const Predicate& predicate, const EntityDescription& entity,
                                          std::string* error) {
    Condition c;
    if (!resolveInto(predicate, entity, c, error)) return std::nullopt;
    return c;
}

std::optional<std::vector<Sort>> resolveSorts(const std::vector<SortDescriptor>& sorts,
                                              const EntityDescription& entity, std::string* error) {
    std::vector<Sort> out;
    for (const auto& s : sorts) {
        auto path = resolveKeyPath(entity, s.keyPath, error);
        if (!path) return std::nullopt;
        if (!path->attribute) {
            setError(error, "sort by \"" + s.keyPath + "\": sort keys are attributes");
            return std::nullopt;
        }
        out.push_back({std::move(*path), s.ascending});
    }
    return out;
}

// The row must be of the entity the path was resolved against, since the indexes are used
// unchecked. A null value comes back when a relationship on the way is empty, when its row cannot
// be loaded, or when hops are needed and no resolver was given.
core::Value valueAt(const KeyPath& path, const RowData& row, const RowResolver& resolver) {
    const RowData* current = &row;
    RowData hop;
    for (const auto* r : path.hops) {
        int64_t pk = current->refs[r->index];
        RowData next;
        if (pk == 0 || !resolver || !resolver(*r->destination, pk, next)) return {};
        // hop owns the row that current points to, so each loaded row outlives the turn of the
        // loop that loaded it.
        hop = std::move(next);
        current = &hop;
    }
    if (path.attribute) return current->attributes[path.attribute->index];
    int64_t pk = current->refs[path.relationship->index];
    return pk ? core::Value(static_cast<long long>(pk)) : core::Value();
}

bool evaluate(const Condition& c, const RowData& row, const RowResolver& resolver) {
    switch (c.kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::IsNull:
        return valueAt(c.path, row, resolver).isNull();
    case Kind::IsNotNull:
        return !valueAt(c.path, row, resolver).isNull();
    case Kind::Compare: {
        auto v = valueAt(c.path, row, resolver);
        // An empty value differs from every compared value, which is never null here, so only
        // NotEqual holds. Without this line compareValues() would rank null lowest and "age < 5"
        // would match an empty age.
        if (v.isNull()) return static_cast<Op>(c.op) == Op::NotEqual;
        return applyOp(c.op, compareValues(v, c.value));
    }
    case Kind::Length: {
        auto v = valueAt(c.path, row, resolver);
        if (!v.asString()) return false;
        int64_t len = utf8Length(*v.asString());
        int64_t want = c.value.intOr(0);
        return applyOp(c.op, len < want ? -1 : len > want ? 1 : 0);
    }
    case Kind::Not:
        // Plain two-valued negation, unlike SQL's NULL logic: with an empty age "age < 5" is
        // false, so its negation is true.
        return !evaluate(c.children[0], row, resolver);
    case Kind::And:
        for (const auto& child : c.children) {
            if (!evaluate(child, row, resolver)) return false;
        }
        return true;
    case Kind::Or:
        for (const auto& child : c.children) {
            if (evaluate(child, row, resolver)) return true;
        }
        return false;
    }
    return false;
}

int compareValues(const core::Value& a, const core::Value& b) {
    int ca = typeClass(a), cb = typeClass(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1:
        // Integers and booleans are compared as 64-bit integers, because a double cannot tell
        // 9007199254740993 from 9007199254740992. As soon as one side is a double or a date, both
        // are compared as doubles, a date as its seconds since 1970.
        if (isExactInteger(a) && isExactInteger(b)) {
            int64_t x = *a.asInt(), y = *b.asInt();
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            double x = asNumber(a), y = asNumber(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2: {
        // std::string compares bytes as unsigned, so "é" (C3 A9) comes after "z" (7A), whatever
        // the locale.
        int r = a.asString()->compare(*b.asString());
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

int64_t utf8Length(const std::string& s) {
    int64_t n = 0;
    for (unsigned char c : s) {
        if (c == 0) break; // SQLite's length() stops at the first NUL of a text
        // Bytes of the form 10xxxxxx continue a character and are not counted: "né" is 6E C3 A9,
        // three bytes, and has length 2. A letter followed by a combining accent counts as two.
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace store::detail
