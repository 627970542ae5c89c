#pragma once
#include "store/Predicate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace store {

struct SortDescriptor {
    // An attribute, possibly through to-one relationships ("workout.startDate"). Empty values
    // come first in ascending order.
    std::string keyPath;
    bool ascending = true;
};

// Which objects of an entity to fetch, count or aggregate. Objects with equal sort keys come
// in the order they were created.
struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    size_t fetchLimit = 0; // 0: no limit
    // False: the objects come as faults that read their values on first use (e.g. to delete).
    bool loadValues = true;
    // To-many relationships whose members are read along, in one query each, for all the
    // objects fetched (instead of one query per object on first use). The context keeps those
    // members until its next fetch.
    std::vector<std::string> prefetchRelationships;

    FetchRequest() = default;
    explicit FetchRequest(std::string entity, std::optional<Predicate> where = std::nullopt)
        : entityName(std::move(entity))
        , predicate(std::move(where)) {}
};

enum class Aggregate { Max, Min };

} // namespace store
