#pragma once
// Internal to the store: table layout of the entities and the SQL of fetches. Every value
// of a condition becomes a bound parameter; names in the SQL come from the model only, whose
// names are plain identifiers.
#include "store/FetchRequest.h"
#include "store/detail/Row.h"

#include <string>
#include <vector>

namespace store::detail {

std::string quoted(const std::string& name);

// The columns of an entity's table after st_pk: attributes, then one column per to-one
// relationship (the related row), then one order column per to-one whose inverse is ordered.
struct TableColumn {
    std::string name;
    std::string sqlType;
    std::string kind; // recorded in the store to check later models against
    const AttributeDescription* attribute = nullptr;
    const RelationshipDescription* relationship = nullptr;
};
std::vector<TableColumn> tableColumns(const EntityDescription& entity);
bool hasOrderColumn(const RelationshipDescription& toOne);
std::string orderColumn(const RelationshipDescription& toOne);
// "t0.st_pk, t0.a, ..., t0.toOne, ..." in the order readRow expects.
std::string selectList(const EntityDescription& entity, const std::string& alias);

struct SqlParam {
    core::Value value;
    bool blob = false;
};

struct SqlQuery {
    std::string sql;
    std::vector<SqlParam> params;
};

enum class QueryKind { Rows, Keys, Count, Aggregate };
struct AggregateColumn {
    Aggregate function;
    const AttributeDescription* attribute;
};

SqlQuery compileQuery(const FetchPlan& plan, QueryKind kind, const AggregateColumn* aggregate);

} // namespace store::detail
