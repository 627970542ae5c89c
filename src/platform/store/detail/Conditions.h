#pragma once
// Internal to the store: resolving predicates and sort orders against an entity, and
// evaluating them on rows in memory with the same rules as the SQL form.
#include "store/FetchRequest.h"
#include "store/detail/Row.h"

#include <optional>
#include <string>

namespace store::detail {

std::optional<KeyPath> resolveKeyPath(const EntityDescription& entity, const std::string& keyPath,
                                      std::string* error);
std::optional<Condition> resolveCondition(const Predicate& predicate, const EntityDescription& entity,
                                          std::string* error);
std::optional<std::vector<Sort>> resolveSorts(const std::vector<SortDescriptor>& sorts,
                                              const EntityDescription& entity, std::string* error);

// The value at the end of the key path (null when a step is empty). Relationships yield the
// related row number.
core::Value valueAt(const KeyPath& path, const RowData& row, const RowResolver& resolver);
bool evaluate(const Condition& condition, const RowData& row, const RowResolver& resolver);

// SQLite's ordering: empty < numbers < texts < bytes; numbers by value, texts by bytes.
int compareValues(const core::Value& a, const core::Value& b);

// Characters (code points) of UTF-8 text, as SQLite's length() counts them.
int64_t utf8Length(const std::string& s);

} // namespace store::detail
