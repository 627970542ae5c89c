// Fetching, counting and aggregating: SQL over the rows the store holds, merged with the
// rows changed in this context and its ancestors, which are matched in memory.
#include "store/Context.h"

#include "store/detail/Conditions.h"
#include "store/detail/ContextInternals.h"

#include <algorithm>

namespace store {

using namespace detail;

// Resolves the request against the model in steps, each of which stops with InvalidRequest on
// failure and leaves the plan partly filled. plan.excluded is not set here: callers fill it from
// changedRows before they query.
bool Context::prepareFetch(const FetchRequest& request, FetchPlan& plan, std::optional<Condition>& condition,
                           core::Error* error) {
    plan.entity = _model->entity(request.entityName);
    if (!plan.entity)
        return setError(error, ErrorCode::InvalidRequest, "unknown entity " + request.entityName);
    std::string message;
    if (request.predicate) {
        condition = resolveCondition(*request.predicate, *plan.entity, &message);
        if (!condition) return setError(error, ErrorCode::InvalidRequest, message);
        // The plan points into the caller's optional, so that optional must outlive the plan and
        // must not be reset while the plan is in use.
        plan.condition = &*condition;
    }
    auto sorts = resolveSorts(request.sortDescriptors, *plan.entity, &message);
    if (!sorts) return setError(error, ErrorCode::InvalidRequest, message);
    plan.sorts = std::move(*sorts);
    plan.limit = request.fetchLimit;
    plan.withValues = request.loadValues;
    return true;
}

// Collects the rows of one entity changed in this context or an ancestor. A row changed at two
// levels appears once: 7 and 3 here plus 3 in the parent give {3, 7}. The ascending order matters,
// because prefetch runs binary searches on the result.
std::vector<int64_t> Context::changedRows(const EntityDescription& entity) const {
    std::vector<int64_t> rows;
    for (const Context* c = this; c; c = c->_parent.get()) {
        for (const auto& [key, object] : c->_changed) {
            if (object->_entity == &entity) rows.push_back(object->_pk);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// An empty result means either that nothing matched or that a step failed; only the error tells
// them apart. A failing prefetch also discards objects already fetched.
std::vector<std::shared_ptr<Object>> Context::fetch(const FetchRequest& request, core::Error* error) {
    checkMainQueue(*this, "a fetch");
    ChainLock lock(this);
    // Lets go of the members held for the previous fetch, even when this request later turns out
    // to be invalid.
    _prefetched.clear();
    FetchPlan plan;
    std::optional<Condition> condition;
    if (!prepareFetch(request, plan, condition, error)) return {};
    std::vector<const RelationshipDescription*> prefetching;
    for (const auto& name : request.prefetchRelationships) {
        const auto* r = plan.entity->relationship(name);
        if (!r || !r->toMany) {
            setError(error, ErrorCode::InvalidRequest, "prefetch " + name + ": not a to-many relationship");
            return {};
        }
        prefetching.push_back(r);
    }
    // Computed once and used twice: the SQL leaves these rows out so that they are matched in
    // memory, and prefetch skips them as owners.
    plan.excluded = changedRows(*plan.entity);
    std::vector<std::shared_ptr<Object>> result;
    if (!fetchObjects(plan, condition, result, error)) return {};
    for (const auto* r : prefetching) {
        if (!prefetch(result, *r, plan.excluded, error)) return {};
    }
    return result;
}

// Loads the members of many owners with one query instead of one per owner, then hands each owner
// its list. Lists that are already present stay as they are.
bool Context::prefetch(const std::vector<std::shared_ptr<Object>>& owners,
                       const RelationshipDescription& toMany, const std::vector<int64_t>& changedOwners,
                       core::Error* error) {
    // Owners changed somewhere in the chain read their lists through it, on first use.
    std::vector<Object*> pending;
    std::vector<int64_t> pks;
    for (const auto& owner : owners) {
        if (!owner->_lists.empty() && owner->_lists[toMany.index]) continue;
        if (std::binary_search(changedOwners.begin(), changedOwners.end(), owner->_pk)) continue;
        pending.push_back(owner.get());
        pks.push_back(owner->_pk);
    }
    if (pks.empty()) return true;
    std::vector<std::pair<int64_t, FetchedRow>> rows;
    if (!rootStore().loadMembersOf(toMany, pks, rows, error)) return false;
    const auto changedMembers = changedRows(*toMany.destination);
    _registered.reserve(_registered.size() + rows.size());
    _prefetched.reserve(_prefetched.size() + rows.size());
    std::unordered_map<int64_t, std::vector<int64_t>> lists;
    for (auto& [ownerPk, member] : rows) {
        // Members keep the order in which the store returned them, and that becomes the order of
        // the owner's list.
        lists[ownerPk].push_back(member.pk);
        auto object = registered(objectKey(toMany.destination->index(), member.pk));
        const bool changed = std::binary_search(changedMembers.begin(), changedMembers.end(), member.pk);
        if (!object) object = makeObject(*toMany.destination, member.pk);
        // Stored values only fill a clean object that has none yet. A member changed in the chain
        // is left unloaded instead, since the row just read would hide the change.
        if (!changed && !object->_loaded && object->_status == Status::Clean) {
            object->_row = std::move(member.row);
            object->_loaded = true;
        }
        // The owners' lists hold only row numbers, so this is what keeps the member objects
        // themselves held after the loop.
        _prefetched.push_back(std::move(object));
    }
    // Indexing creates an empty vector for an owner without members, so its list becomes known to
    // be empty rather than still unread. The move empties the entry, so an owner must occur only
    // once in the input.
    for (Object* owner : pending)
        owner->list(toMany.index) = std::move(lists[owner->_pk]);
    return true;
}

// Tells whether a condition or sort follows a relationship into an entity that has changed rows.
// Paths without hops add nothing, so a request on the entity's own attributes returns false even
// when its own rows changed; those are handled through plan.excluded.
bool Context::pathsPassChanges(const FetchPlan& plan) const {
    std::vector<const EntityDescription*> entities;
    auto collect = [&](const KeyPath& path) {
        for (const auto* hop : path.hops)
            entities.push_back(hop->destination);
    };
    // A std::function because the walk calls itself for nested conditions.
    std::function<void(const Condition&)> walk = [&](const Condition& c) {
        collect(c.path);
        for (const auto& child : c.children)
            walk(child);
    };
    if (plan.condition) walk(*plan.condition);
    for (const auto& sort : plan.sorts)
        collect(sort.path);
    // Sorting by address serves only to drop duplicates, so that the context chain is walked once
    // per entity.
    std::sort(entities.begin(), entities.end());
    entities.erase(std::unique(entities.begin(), entities.end()), entities.end());
    for (const auto* entity : entities) {
        if (!changedRows(*entity).empty()) return true;
    }
    return false;
}

// Merges stored rows with changed ones. SQL supplies the unchanged rows, the excluded rows are
// judged by their values in memory, and the whole is sorted and cut again if either step made
// SQL's order unreliable.
bool Context::fetchObjects(const FetchPlan& plan, const std::optional<Condition>& condition,
                           std::vector<std::shared_ptr<Object>>& result, core::Error* error) {
    const EntityDescription& entity = *plan.entity;
    // When a key path passes through rows changed in memory, SQL would see their stored
    // values: then every row is matched and ordered here.
    const bool inMemory = pathsPassChanges(plan);
    // Only the copy is stripped; the original plan still supplies the sorts and limit applied at
    // the end. Outside the in-memory case the limit can stay in SQL: with limit 2, stored keys 10,
    // 20, 30 and a changed row with 15, SQL gives 10, 20 and the merge yields 10, 15.
    FetchPlan sql = plan;
    if (inMemory) {
        sql.condition = nullptr;
        sql.sorts.clear();
        sql.limit = 0;
        sql.withValues = true;
    }
    std::vector<FetchedRow> rows;
    if (!rootStore().fetchRows(sql, rows, error)) return false;
    auto resolve = resolver();
    result.clear();
    result.reserve(rows.size());
    _registered.reserve(_registered.size() + rows.size());
    for (auto& r : rows) {
        auto object = registered(objectKey(entity.index(), r.pk));
        if (!object) {
            // A known object passes through untouched if it has changes or no values were read.
            // The in-memory case forces values to be read, so its clean objects still reach the
            // condition below.
            object = makeObject(entity, r.pk);
        } else if (object->_status != Status::Clean || !sql.withValues) {
            result.push_back(std::move(object));
            continue;
        }
        // Unchanged objects take the values just read.
        if (sql.withValues) {
            object->_row = std::move(r.row);
            object->_loaded = true;
            object->_lists.clear();
        }
        if (inMemory && condition && !evaluate(*condition, object->_row, resolve)) continue;
        result.push_back(std::move(object));
    }
    // In the in-memory case SQL had neither sorts nor limit, so the ordering step must run even if
    // no changed row joins.
    bool added = inMemory;
    for (int64_t pk : plan.excluded) {
        RowData row;
        // Looks at the row as this context sees it through its ancestors. A deleted row drops out
        // here, and one whose new values no longer match drops out on the next line, whatever the
        // store still holds.
        if (viewRow(entity, pk, row, true, error) != View::Present) continue;
        if (condition && !evaluate(*condition, row, resolve)) continue;
        auto object = materialize(entity, pk);
        // Clean here means the change sits in an ancestor, so the object takes the values seen
        // through it. An object changed in this context keeps its own.
        if (object->_status == Status::Clean) {
            object->_row = std::move(row);
            object->_loaded = true;
            object->_lists.clear();
        }
        result.push_back(std::move(object));
        added = true;
    }
    if (!added) return true;

    // Changed objects joined the rows from SQL: order everything as SQL would have.
    struct Entry {
        std::shared_ptr<Object> object;
        std::vector<core::Value> keys;
    };
    std::vector<Entry> entries;
    entries.reserve(result.size());
    for (auto& object : result) {
        Entry e{std::move(object), {}};
        // Sort keys are worked out once per object, so comparisons need not follow key paths
        // again.
        if (!plan.sorts.empty() && ensureLoaded(*e.object)) {
            for (const auto& s : plan.sorts)
                e.keys.push_back(valueAt(s.path, e.object->_row, resolve));
        }
        entries.push_back(std::move(e));
    }
    // The first differing key decides, reversed for a descending sort. Ties fall to the row
    // number, so the order is repeatable: equal keys on rows 9 and 4 put 4 first.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        for (size_t i = 0; i < plan.sorts.size() && i < a.keys.size() && i < b.keys.size(); ++i) {
            int c = compareValues(a.keys[i], b.keys[i]);
            if (c) return plan.sorts[i].ascending ? c < 0 : c > 0;
        }
        return a.object->_pk < b.object->_pk;
    });
    if (plan.limit && entries.size() > plan.limit) entries.resize(plan.limit);
    result.clear();
    for (auto& e : entries)
        result.push_back(std::move(e.object));
    return true;
}

// Adds the matching changed rows to the store's count, which leaves those rows out so none is
// counted twice. With 5 stored and 2 changed matches the sum is 7, and a limit of 6 gives 6.
// Failure gives nullopt, not 0.
std::optional<size_t> Context::count(const FetchRequest& request, core::Error* error) {
    checkMainQueue(*this, "a count");
    ChainLock lock(this);
    FetchPlan plan;
    std::optional<Condition> condition;
    if (!prepareFetch(request, plan, condition, error)) return std::nullopt;
    plan.excluded = changedRows(*plan.entity);
    // Sort paths count here too, so a sort through changed rows also takes the slower route of
    // building the objects.
    if (pathsPassChanges(plan)) {
        std::vector<std::shared_ptr<Object>> objects;
        if (!fetchObjects(plan, condition, objects, error)) return std::nullopt;
        return objects.size();
    }
    auto stored = rootStore().countRows(plan, error);
    if (!stored) return std::nullopt;
    size_t n = static_cast<size_t>(*stored);
    auto resolve = resolver();
    for (int64_t pk : plan.excluded) {
        RowData row;
        if (viewRow(*plan.entity, pk, row, true, error) == View::Present &&
            (!condition || evaluate(*condition, row, resolve)))
            ++n;
    }
    if (plan.limit) n = std::min(n, plan.limit);
    return n;
}

std::optional<core::Value> Context::aggregate(Aggregate function, std::string_view attributeName,
                                              const FetchRequest& request, core::Error* error) {
    checkMainQueue(*this, "an aggregate");
    ChainLock lock(this);
    FetchPlan plan;
    std::optional<Condition> condition;
    if (!prepareFetch(request, plan, condition, error)) return std::nullopt;
    const AttributeDescription* attribute = plan.entity->attribute(attributeName);
    if (!attribute) {
        setError(error, ErrorCode::InvalidRequest,
                 "unknown attribute " + plan.entity->name() + "." + std::string(attributeName));
        return std::nullopt;
    }
    // Clearing the sorts also stops a sort path from forcing the in-memory route below; clearing
    // the limit lets the aggregate cover all matches.
    plan.sorts.clear(); // no bearing on an aggregate
    plan.limit = 0;
    plan.excluded = changedRows(*plan.entity);
    core::Value best;
    // Nulls are ignored and the first real value is taken as it is. For Max, 7 replaces a best of
    // 4; any other function keeps the smaller value.
    auto consider = [&](const core::Value& v) {
        if (v.isNull()) return;
        const int c = best.isNull() ? 0 : compareValues(v, best);
        if (best.isNull() || (function == Aggregate::Max ? c > 0 : c < 0)) best = v;
    };
    if (pathsPassChanges(plan)) {
        std::vector<std::shared_ptr<Object>> objects;
        if (!fetchObjects(plan, condition, objects, error)) return std::nullopt;
        for (const auto& o : objects) {
            if (ensureLoaded(*o)) consider(o->_row.attributes[attribute->index]);
        }
    } else {
        // The store's result seeds best, and the changed rows are then compared with it. This
        // works because the extreme of two sets is the extreme of their extremes.
        if (!rootStore().aggregateRows(plan, function, *attribute, best, error)) return std::nullopt;
        auto resolve = resolver();
        for (int64_t pk : plan.excluded) {
            RowData row;
            if (viewRow(*plan.entity, pk, row, true, error) != View::Present) continue;
            if (condition && !evaluate(*condition, row, resolve)) continue;
            consider(row.attributes[attribute->index]);
        }
    }
    // With no non-null value there is no result, and no error is set here for that case.
    if (best.isNull()) return std::nullopt;
    return best;
}

} // namespace store
