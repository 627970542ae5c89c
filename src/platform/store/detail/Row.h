#pragma once
// Internal to the store: the values of one row as the contexts and the SQLite layer pass them.
#include "core/Value.h"
#include "store/Model.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace store::detail {

// Row numbers by relationship index; most entities have few relationships, which are kept
// inline (one allocation less per object).
class RefList {
public:
    void assign(size_t n, int64_t value) {
        _size = n;
        if (n <= kInline) {
            _more.clear();
            _inline.fill(value);
        } else {
            _more.assign(n, value);
        }
    }
    size_t size() const { return _size; }
    int64_t& operator[](size_t i) { return _size <= kInline ? _inline[i] : _more[i]; }
    int64_t operator[](size_t i) const { return _size <= kInline ? _inline[i] : _more[i]; }

private:
    static constexpr size_t kInline = 4;
    size_t _size = 0;
    std::array<int64_t, kInline> _inline {};
    std::vector<int64_t> _more;
};

struct RowData {
    std::vector<core::Value> attributes; // by attribute index; null when empty
    RefList refs;                        // by relationship index: the to-one's row, 0 when empty
};

// An object's identity within one store: entity index and row number.
inline uint64_t objectKey(size_t entityIndex, int64_t pk) {
    return (static_cast<uint64_t>(entityIndex) << 48) | static_cast<uint64_t>(pk);
}

// Rows carry numbers below 2^48 so that a key fits in 64 bits.
inline constexpr int64_t kMaxPrimaryKey = (int64_t(1) << 48) - 1;

// A key path resolved against an entity: to-one steps, then an attribute or a to-one.
struct KeyPath {
    std::vector<const RelationshipDescription*> hops;
    const AttributeDescription* attribute = nullptr;
    const RelationshipDescription* relationship = nullptr;
};

// A predicate resolved against an entity; values are already in the attribute's type.
struct Condition {
    enum class Kind { True, False, Compare, IsNull, IsNotNull, Length, And, Or, Not };
    Kind kind = Kind::True;
    KeyPath path;
    int op = 0; // Predicate::Op
    core::Value value;
    bool blob = false; // value is bytes of a binary attribute
    std::vector<Condition> children;
};

struct Sort {
    KeyPath path;
    bool ascending = true;
};

struct FetchPlan {
    const EntityDescription* entity = nullptr;
    const Condition* condition = nullptr;
    std::vector<Sort> sorts;
    size_t limit = 0;
    std::vector<int64_t> excluded; // rows changed in memory, matched there instead
    bool withValues = true;
};

struct FetchedRow {
    int64_t pk = 0;
    RowData row;
};

struct RowWrite {
    const EntityDescription* entity = nullptr;
    int64_t pk = 0;
    const RowData* row = nullptr;
    // Inserts: where ChangeSet::orderValues holds the positions within ordered inverses (one
    // per order column, -1 for none).
    size_t firstOrder = 0;
};

struct OrderWrite {
    const RelationshipDescription* toOne = nullptr; // the member's link to its owner
    int64_t pk = 0;
    int64_t order = 0;
};

struct ChangeSet {
    std::vector<RowWrite> inserts;
    std::vector<int64_t> orderValues;
    std::vector<RowWrite> updates;
    std::vector<OrderWrite> orders;
    std::vector<std::pair<const EntityDescription*, int64_t>> deletes;
};

// Resolves the row of a related object for in-memory evaluation; false when it has none.
using RowResolver = std::function<bool(const EntityDescription&, int64_t pk, RowData& out)>;

} // namespace store::detail
