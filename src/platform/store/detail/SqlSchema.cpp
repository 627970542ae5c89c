/*
 * Turns entity descriptions and resolved fetch plans into SQL text for SQLite. compileQuery hands
 * the plan's condition and sort paths to a Builder, which returns expressions for them and
 * meanwhile gathers the joins they need and the values to bind. The FROM clause can therefore be
 * written only after those expressions have been built. Placeholders are positional, so parameters
 * must be pushed in the order in which their question marks stand in the final text.
 */
#include "store/detail/SqlSchema.h"

#include <map>

namespace store::detail {

namespace {

// Several attribute types share a storage type, so this alone can't tell a Date from a Double;
// kindName keeps them apart.
const char* sqlType(AttributeType t) {
    switch (t) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return "INTEGER";
    case AttributeType::Float:
    case AttributeType::Double:
    case AttributeType::Date:
        return "REAL";
    case AttributeType::String:
        return "TEXT";
    case AttributeType::Binary:
        return "BLOB";
    }
    return "";
}

// These strings are recorded in the store for checking later models, so renaming one would make an
// unchanged model differ from what existing stores hold.
const char* kindName(AttributeType t) {
    switch (t) {
    case AttributeType::Integer16:
        return "int16";
    case AttributeType::Integer32:
        return "int32";
    case AttributeType::Integer64:
        return "int64";
    case AttributeType::Float:
        return "float";
    case AttributeType::Double:
        return "double";
    case AttributeType::Boolean:
        return "bool";
    case AttributeType::String:
        return "string";
    case AttributeType::Date:
        return "date";
    case AttributeType::Binary:
        return "binary";
    }
    return "";
}

const char* opSql(int op) {
    switch (static_cast<Predicate::Op>(op)) {
    case Predicate::Op::Equal:
        return "=";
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
    return "=";
}

// Builds one SELECT: the joins for key paths through to-one relationships (one LEFT JOIN per
// distinct path prefix) and the WHERE clause with its parameters.
class Builder {
public:
    explicit Builder(const EntityDescription& entity)
        : _entity(entity) {}

    // Walks the hops from t0 and joins a table for each path prefix not met before. Hops owner and
    // city with attribute name give t1 joined on t0."owner", t2 on t1."city" and the result
    // t2."name"; a later path through owner reuses t1. A path ending in a relationship reads the
    // column that holds the related row, without a join for that last step. LEFT JOIN keeps rows
    // whose to-one is empty.
    std::string expr(const KeyPath& path) {
        std::string alias = "t0";
        std::vector<const RelationshipDescription*> prefix;
        for (const auto* hop : path.hops) {
            prefix.push_back(hop);
            // The whole prefix is the key, not just the hop: the same relationship reached by two
            // routes needs two aliases.
            auto it = _aliases.find(prefix);
            if (it == _aliases.end()) {
                std::string next = "t" + std::to_string(_aliases.size() + 1);
                _joins += " LEFT JOIN " + quoted(hop->destination->name()) + " " + next + " ON " + next +
                          ".st_pk = " + alias + "." + quoted(hop->name);
                it = _aliases.emplace(prefix, next).first;
            }
            alias = it->second;
        }
        return alias + "." + quoted(path.attribute ? path.attribute->name : path.relationship->name);
    }

    // Each value is pushed as its question mark is written, and children are visited from left to
    // right, which keeps text and parameters in step.
    std::string where(const Condition& c) {
        switch (c.kind) {
        case Condition::Kind::True:
            return "1";
        case Condition::Kind::False:
            return "0";
        case Condition::Kind::IsNull:
            return "(" + expr(c.path) + " IS NULL)";
        case Condition::Kind::IsNotNull:
            return "(" + expr(c.path) + " IS NOT NULL)";
        case Condition::Kind::Compare: {
            std::string e = expr(c.path);
            _params.push_back({c.value, c.blob});
            // IS / IS NOT and the explicit NULL test keep every comparison true or false, never
            // NULL, so that NOT behaves as it does in memory.
            auto op = static_cast<Predicate::Op>(c.op);
            if (op == Predicate::Op::Equal) return "(" + e + " IS ?)";
            if (op == Predicate::Op::NotEqual) return "(" + e + " IS NOT ?)";
            return "(" + e + " IS NOT NULL AND " + e + " " + opSql(c.op) + " ?)";
        }
        // A null attribute fails every length test, NotEqual included.
        case Condition::Kind::Length: {
            std::string e = expr(c.path);
            _params.push_back({c.value, false});
            return "(" + e + " IS NOT NULL AND length(" + e + ") " + opSql(c.op) + " ?)";
        }
        case Condition::Kind::Not:
            return "(NOT " + where(c.children[0]) + ")";
        case Condition::Kind::And:
        case Condition::Kind::Or: {
            const bool all = c.kind == Condition::Kind::And;
            // An And without children is true, an Or without children false; an empty pair of
            // parentheses would not be valid SQL.
            if (c.children.empty()) return all ? "1" : "0";
            std::string s = "(";
            for (size_t i = 0; i < c.children.size(); ++i) {
                if (i) s += all ? " AND " : " OR ";
                s += where(c.children[i]);
            }
            return s + ")";
        }
        }
        return "0";
    }

    std::string from() const { return " FROM " + quoted(_entity.name()) + " t0" + _joins; }
    std::vector<SqlParam>& params() { return _params; }

private:
    const EntityDescription& _entity;
    std::map<std::vector<const RelationshipDescription*>, std::string> _aliases;
    std::string _joins;
    std::vector<SqlParam> _params;
};

} // namespace

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// A member's position in its owner's ordered relationship is kept in the member's own row, beside
// its link to the owner.
bool hasOrderColumn(const RelationshipDescription& r) {
    return !r.toMany && r.inverse && r.inverse->ordered;
}

std::string orderColumn(const RelationshipDescription& r) {
    return "st_order_" + r.name;
}

std::vector<TableColumn> tableColumns(const EntityDescription& e) {
    std::vector<TableColumn> cols;
    for (const auto& a : e.attributes())
        cols.push_back({a.name, sqlType(a.type), kindName(a.type), &a, nullptr});
    for (const auto& r : e.relationships()) {
        if (!r.toMany) cols.push_back({r.name, "INTEGER", "to-one " + r.destination->name(), nullptr, &r});
    }
    // A loop of its own puts the order columns behind all to-one columns. selectList follows the
    // same order but leaves these out.
    for (const auto& r : e.relationships()) {
        if (hasOrderColumn(r)) cols.push_back({orderColumn(r), "INTEGER", "order", nullptr, &r});
    }
    return cols;
}

std::string selectList(const EntityDescription& e, const std::string& alias) {
    std::string s = alias + ".st_pk";
    for (const auto& a : e.attributes())
        s += ", " + alias + "." + quoted(a.name);
    for (const auto& r : e.relationships()) {
        if (!r.toMany) s += ", " + alias + "." + quoted(r.name);
    }
    return s;
}

SqlQuery compileQuery(const FetchPlan& plan, QueryKind kind, const AggregateColumn* aggregate) {
    Builder b(*plan.entity);
    std::string where = plan.condition ? b.where(*plan.condition) : "1";
    if (!plan.excluded.empty()) {
        // Rows changed in memory are matched there; one parameter carries them all.
        std::string list = "[";
        for (size_t i = 0; i < plan.excluded.size(); ++i) {
            if (i) list += ",";
            list += std::to_string(plan.excluded[i]);
        }
        // Rows 3 and 7 travel as the text "[3,7]", so the SQL stays the same however many there
        // are. Pushed after the condition's values because its question mark follows theirs.
        b.params().push_back({core::Value(list + "]"), false});
        where += " AND t0.st_pk NOT IN (SELECT value FROM json_each(?))";
    }
    std::string order;
    // Count and Aggregate return a single row, so the sort paths are skipped there and add no
    // joins.
    if (kind == QueryKind::Rows || kind == QueryKind::Keys) {
        for (const auto& s : plan.sorts)
            order += b.expr(s.path) + (s.ascending ? " ASC, " : " DESC, ");
        // The row number breaks ties, so a limit cuts at a definite place among equal sort values.
        order = " ORDER BY " + order + "t0.st_pk";
    }
    std::string head;
    switch (kind) {
    case QueryKind::Rows:
        head = "SELECT " + selectList(*plan.entity, "t0");
        break;
    case QueryKind::Keys:
        head = "SELECT t0.st_pk";
        break;
    case QueryKind::Count:
        head = "SELECT COUNT(*)";
        break;
    // aggregate is read in this case alone and may be null for the other kinds.
    case QueryKind::Aggregate:
        head = std::string("SELECT ") + (aggregate->function == Aggregate::Max ? "MAX" : "MIN") + "(t0." +
               quoted(aggregate->attribute->name) + ")";
        break;
    }
    SqlQuery q;
    q.sql = head + b.from() + " WHERE " + where + order;
    // A limit of 0 means no limit.
    if (plan.limit && (kind == QueryKind::Rows || kind == QueryKind::Keys))
        q.sql += " LIMIT " + std::to_string(plan.limit);
    q.params = std::move(b.params());
    return q;
}

} // namespace store::detail
