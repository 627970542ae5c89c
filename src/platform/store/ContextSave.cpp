// Saving: a root context writes its changes to the store in one transaction; a child
// context replays them in its parent.
#include "store/Context.h"

#include "core/NotificationCenter.h"
#include "store/detail/ContextInternals.h"
#include "store/detail/SqlSchema.h"

#include <algorithm>
#include <unordered_set>

namespace store {

using namespace detail;

namespace {

bool setError(Error* error, ErrorCode code, std::string message) {
    if (error) *error = Error{code, std::move(message)};
    return false;
}

} // namespace

bool Object::anyDirtyValue() const {
    if (_dirty.empty()) return false;
    const size_t attributes = _entity->attributes().size();
    for (size_t i = 0; i < attributes; ++i) {
        if (_dirty[i]) return true;
    }
    for (const auto& r : _entity->relationships()) {
        if (!r.toMany && _dirty[attributes + r.index]) return true;
    }
    return false;
}

bool Context::validate(Error* error) {
    for (const auto& [key, object] : _changed) {
        Object& o = *object;
        if (o._status == Status::Deleted) continue;
        if (o._status == Status::Updated && !o.anyDirtyValue()) continue;
        if (!ensureLoaded(o, error)) return false;
        for (const auto& a : o._entity->attributes()) {
            if (!a.optional && o._row.attributes[a.index].isNull())
                return setError(error, ErrorCode::Validation,
                                o._entity->name() + "." + a.name + " needs a value");
        }
        for (const auto& r : o._entity->relationships()) {
            if (!r.toMany && !r.optional && !o._row.refs[r.index])
                return setError(error, ErrorCode::Validation,
                                o._entity->name() + "." + r.name + " needs an object");
        }
    }
    return true;
}

bool Context::commitToStore(std::vector<std::shared_ptr<Object>>& changed, Error* error) {
    // Positions of the members of every ordered to-many that changed, by the member's link.
    std::unordered_map<const RelationshipDescription*, std::unordered_map<int64_t, int64_t>> positions;
    for (const auto& o : changed) {
        if (o->_status == Status::Deleted) continue;
        for (const auto& r : o->_entity->relationships()) {
            if (!r.ordered || !o->dirtyRelationship(r.index) || o->_lists.empty() || !o->_lists[r.index])
                continue;
            auto& slots = positions[r.inverse];
            const auto& members = *o->_lists[r.index];
            for (size_t i = 0; i < members.size(); ++i)
                slots[members[i]] = static_cast<int64_t>(i);
        }
    }
    ChangeSet changes;
    for (const auto& o : changed) {
        const EntityDescription& e = *o->_entity;
        switch (o->_status) {
        case Status::Inserted: {
            RowWrite w{&e, o->_pk, &o->_row, std::vector<int64_t>(e.relationships().size(), -1)};
            for (const auto& r : e.relationships()) {
                if (!hasOrderColumn(r)) continue;
                auto slots = positions.find(&r);
                if (slots == positions.end()) continue;
                auto it = slots->second.find(o->_pk);
                if (it != slots->second.end()) w.orders[r.index] = it->second;
            }
            changes.inserts.push_back(std::move(w));
            break;
        }
        case Status::Updated:
            if (o->anyDirtyValue()) changes.updates.push_back({&e, o->_pk, &o->_row, {}});
            break;
        case Status::Deleted:
            changes.deletes.emplace_back(&e, o->_pk);
            break;
        default:
            break;
        }
    }
    for (const auto& [toOne, slots] : positions) {
        for (const auto& [pk, order] : slots) {
            auto it = _changed.find(objectKey(toOne->entity->index(), pk));
            if (it != _changed.end() &&
                (it->second->_status == Status::Inserted || it->second->_status == Status::Deleted))
                continue;
            changes.orders.push_back({toOne, pk, order});
        }
    }
    return rootStore().commit(changes, error);
}

// Replays the changes in the parent: values first, then links (with the parent's inverse
// upkeep, so that members another child added meanwhile stay), then the order of ordered
// to-many relationships, then deletions with their rules.
bool Context::mergeIntoParent(std::vector<std::shared_ptr<Object>>& changed, Error*) {
    Context& parent = *_parent;
    std::vector<std::shared_ptr<Object>> copies(changed.size());
    for (size_t i = 0; i < changed.size(); ++i) {
        const Object& o = *changed[i];
        if (o._status == Status::Deleted) continue;
        auto p = parent.materialize(*o._entity, o._pk);
        if (p->_status == Status::Deleted || p->_status == Status::Invalid) continue;
        if (o._status == Status::Inserted) {
            p->_row.attributes = o._row.attributes;
            p->_row.refs.assign(o._entity->relationships().size(), 0);
            p->_lists.clear();
            for (const auto& r : o._entity->relationships()) {
                if (r.toMany) p->list(r.index).emplace();
            }
            p->_loaded = true;
            p->_status = Status::Inserted;
            parent._changed[p->key()] = p;
        } else {
            bool any = false;
            for (const auto& a : o._entity->attributes()) {
                if (!o.dirtyAttribute(a.index)) continue;
                if (!any && !parent.ensureLoaded(*p)) break;
                any = true;
                p->_row.attributes[a.index] = o._row.attributes[a.index];
                p->setDirty(a.index);
            }
            if (any) parent.markChanged(*p);
        }
        copies[i] = std::move(p);
    }
    for (size_t i = 0; i < changed.size(); ++i) {
        const Object& o = *changed[i];
        if (!copies[i]) continue;
        for (const auto& r : o._entity->relationships()) {
            if (r.toMany) continue;
            const int64_t ref = o._row.refs[r.index];
            if (o._status == Status::Inserted ? ref == 0 : !o.dirtyRelationship(r.index)) continue;
            auto target = ref ? parent.materialize(*r.destination, ref) : nullptr;
            parent.linkToOne(*copies[i], r, target.get());
        }
    }
    for (size_t i = 0; i < changed.size(); ++i) {
        const Object& o = *changed[i];
        if (!copies[i]) continue;
        for (const auto& r : o._entity->relationships()) {
            if (!r.ordered || !o.dirtyRelationship(r.index) || o._lists.empty() || !o._lists[r.index])
                continue;
            Object& p = *copies[i];
            if (!parent.ensureMembers(p, r)) continue;
            auto& target = *p.list(r.index);
            const auto& wanted = *o._lists[r.index];
            std::unordered_set<int64_t> present(target.begin(), target.end());
            std::unordered_set<int64_t> mentioned(wanted.begin(), wanted.end());
            std::vector<int64_t> arranged;
            arranged.reserve(target.size());
            for (int64_t pk : wanted) {
                if (present.count(pk)) arranged.push_back(pk);
            }
            for (int64_t pk : target) {
                if (!mentioned.count(pk)) arranged.push_back(pk);
            }
            if (arranged != target) {
                target = std::move(arranged);
                p.setDirtyRelationship(r.index);
                parent.markChanged(p);
            }
        }
    }
    for (const auto& o : changed) {
        if (o->_status != Status::Deleted) continue;
        auto p = parent.materialize(*o->_entity, o->_pk);
        parent.removeObject(*p, false, nullptr);
    }
    return true;
}

bool Context::save(Error* error) {
    core::Dictionary info;
    {
        const std::string uuid = storeUuid();
        ChainLock lock(this);
        if (_changed.empty()) return true;
        if (!validate(error)) return false;
        std::vector<std::shared_ptr<Object>> changed;
        changed.reserve(_changed.size());
        for (const auto& [key, object] : _changed)
            changed.push_back(object);
        std::sort(changed.begin(), changed.end(),
                  [](const auto& a, const auto& b) { return a->key() < b->key(); });
        if (!(_parent ? mergeIntoParent(changed, error) : commitToStore(changed, error))) return false;

        core::Array inserted, updated, deleted;
        for (const auto& o : changed) {
            auto& list = o->_status == Status::Inserted  ? inserted
                         : o->_status == Status::Updated ? updated
                                                         : deleted;
            list.push_back(core::Value(formatObjectId(uuid, *o->_entity, o->_pk)));
            if (o->_status == Status::Deleted) {
                o->_status = Status::Invalid;
                _registered.erase(o->key());
                continue;
            }
            o->_status = Status::Clean;
            if (_parent && !o->_dirty.empty()) {
                // The parent may have merged other members in: read the list from it next time.
                for (const auto& r : o->_entity->relationships()) {
                    if (r.toMany && o->dirtyRelationship(r.index)) o->_lists[r.index].reset();
                }
            }
            o->_dirty.clear();
        }
        _changed.clear();
        info[kInsertedObjectsKey] = core::Value(std::move(inserted));
        info[kUpdatedObjectsKey] = core::Value(std::move(updated));
        info[kDeletedObjectsKey] = core::Value(std::move(deleted));
    }
    core::NotificationCenter::defaultCenter().post(ContextDidSaveNotification, this, std::move(info));
    return true;
}

} // namespace store
