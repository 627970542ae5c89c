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

// Tells whether the object's own row has something to write. Dirty flags hold the attributes
// first, then the relationships: with 3 attributes, relationship 1 is flag 4. To-many changes do
// not count, as they are stored with the members.
bool Object::anyDirtyValue() const {
    if (_status == Status::Inserted) return true;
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

// Runs before anything is written or merged and stops at the first missing value. Deleted objects
// and those with only to-many changes are skipped, since no row of theirs will be written.
bool Context::validate(const std::vector<Object*>& changed, core::Error* error) {
    for (const auto& object : changed) {
        Object& o = *object;
        if (o._status == Status::Deleted) continue;
        if (o._status == Status::Updated && !o.anyDirtyValue()) continue;
        // An updated object may not have its row in memory yet, and the checks below read it. In
        // that row a reference of 0 means no object.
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

// Sorts the changes into inserts, updates, deletes and order positions, then hands them to the
// store in one commit. The change set points at the objects' rows, so these must stay put until
// the commit returns.
bool Context::commitToStore(const std::vector<Object*>& changed, core::Error* error) {
    // Positions of the members of every ordered to-many that changed, by the member's link,
    // sorted for look-up.
    struct Position {
        const RelationshipDescription* toOne;
        int64_t pk;
        int64_t order;
        // The order field is left out of the comparison, so a look-up can use 0 for it and still
        // find the entry.
        bool operator<(const Position& o) const { return toOne != o.toOne ? toOne < o.toOne : pk < o.pk; }
    };
    std::vector<Position> positions;
    for (const auto& o : changed) {
        if (o->_status == Status::Deleted) continue;
        for (const auto& r : o->_entity->relationships()) {
            // Only a changed list that is loaded gives positions. A list [12, 5, 9] gives 12
            // position 0, 5 position 1 and 9 position 2.
            if (!r.ordered || !o->dirtyRelationship(r.index) || o->_lists.empty() || !o->_lists[r.index])
                continue;
            const auto& members = *o->_lists[r.index];
            for (size_t i = 0; i < members.size(); ++i)
                positions.push_back({r.inverse, members[i], static_cast<int64_t>(i)});
        }
    }
    std::sort(positions.begin(), positions.end());
    // Returns -1 for a member that no changed ordered list mentions.
    auto positionOf = [&](const RelationshipDescription* toOne, int64_t pk) -> int64_t {
        auto it = std::lower_bound(positions.begin(), positions.end(), Position{toOne, pk, 0});
        return it != positions.end() && it->toOne == toOne && it->pk == pk ? it->order : -1;
    };

    ChangeSet changes;
    for (const auto& o : changed) {
        const EntityDescription& e = *o->_entity;
        switch (o->_status) {
        case Status::Inserted: {
            // The last field is where this row's values start in the shared orderValues, so it
            // must be taken before the loop appends them. If the first insert adds two values, the
            // second starts at 2.
            changes.inserts.push_back({&e, o->_pk, &o->_row, changes.orderValues.size()});
            for (const auto& r : e.relationships()) {
                if (hasOrderColumn(r)) changes.orderValues.push_back(positionOf(&r, o->_pk));
            }
            break;
        }
        case Status::Updated:
            if (o->anyDirtyValue()) changes.updates.push_back({&e, o->_pk, &o->_row, 0});
            break;
        case Status::Deleted:
            changes.deletes.emplace_back(&e, o->_pk);
            break;
        default:
            break;
        }
    }
    // Inserted members already carry their position in the insert, and deleted ones need none. The
    // others get a separate order entry, even when the member itself has no changes.
    for (const auto& p : positions) {
        auto it = _changed.find(objectKey(p.toOne->entity->index(), p.pk));
        if (it != _changed.end() &&
            (it->second->_status == Status::Inserted || it->second->_status == Status::Deleted))
            continue;
        changes.orders.push_back({p.toOne, p.pk, p.order});
    }
    return rootStore().commit(changes, error);
}

// Replays the changes in the parent: values first, then links (with the parent's inverse
// upkeep, so that members another child added meanwhile stay), then the order of ordered
// to-many relationships, then deletions with their rules.
bool Context::mergeIntoParent(const std::vector<Object*>& changed, core::Error*) {
    Context& parent = *_parent;
    // Runs parallel to changed. An empty slot marks an object that the link and order passes must
    // skip.
    std::vector<std::shared_ptr<Object>> copies(changed.size());
    for (size_t i = 0; i < changed.size(); ++i) {
        const Object& o = *changed[i];
        if (o._status == Status::Deleted) continue;
        auto p = parent.materialize(*o._entity, o._pk);
        // A deletion in the parent wins over the child's edits.
        if (p->_status == Status::Deleted || p->_status == Status::Invalid) continue;
        if (o._status == Status::Inserted) {
            p->_row.attributes = o._row.attributes;
            // References start at 0 and are set by linkToOne in the next pass; copying them here
            // would bypass the upkeep of the inverse lists.
            p->_row.refs.assign(o._entity->relationships().size(), 0);
            p->_lists.clear();
            for (const auto& r : o._entity->relationships()) {
                // An engaged but empty list says that a new object has no members yet, as opposed
                // to a list still to be read.
                if (r.toMany) p->list(r.index).emplace();
            }
            p->_loaded = true;
            p->_status = Status::Inserted;
            parent.track(*p);
        } else {
            bool any = false;
            for (const auto& a : o._entity->attributes()) {
                if (!o.dirtyAttribute(a.index)) continue;
                // The parent's row is loaded before the first attribute is overwritten, so loading
                // cannot replace the merged value. Only dirty attributes are copied, which keeps
                // the parent's other edits.
                if (!any && !parent.ensureLoaded(*p)) break;
                any = true;
                p->_row.attributes[a.index] = o._row.attributes[a.index];
                p->setDirty(a.index);
            }
            if (any) parent.markChanged(*p);
        }
        copies[i] = std::move(p);
    }
    // A separate pass, because a link may lead to another new object that the first pass had yet
    // to set up in the parent.
    for (size_t i = 0; i < changed.size(); ++i) {
        const Object& o = *changed[i];
        if (!copies[i]) continue;
        for (const auto& r : o._entity->relationships()) {
            if (r.toMany) continue;
            const int64_t ref = o._row.refs[r.index];
            // A new object without a link needs no work, as its reference is already 0. For an
            // updated one a dirty link counts even at 0, which passes a null target on to clear
            // it.
            if (o._status == Status::Inserted ? ref == 0 : !o.dirtyRelationship(r.index)) continue;
            auto target = ref ? parent.materialize(*r.destination, ref) : nullptr;
            parent.linkToOne(*copies[i], r, target.get());
        }
    }
    // Runs after the links, since only then are the parent's members settled. The child decides
    // the order, not the membership: wanted [3, 1, 9] against the parent's [1, 2, 3] gives [3, 1,
    // 2], with 9 dropped and the unmentioned 2 placed last.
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
            // An order that comes out the same leaves the parent unmarked, so it has nothing extra
            // to save.
            if (arranged != target) {
                target = std::move(arranged);
                p.setDirtyRelationship(r.index);
                parent.markChanged(p);
            }
        }
    }
    // Deletions come last, so they act on the links as the child left them.
    for (const auto& o : changed) {
        if (o->_status != Status::Deleted) continue;
        auto p = parent.materialize(*o->_entity, o->_pk);
        parent.removeObject(*p, false, nullptr);
    }
    return true;
}

std::vector<std::string> SavedChanges::idTexts(const std::vector<Ref>& refs) const {
    std::vector<std::string> texts;
    texts.reserve(refs.size());
    for (const auto& ref : refs)
        texts.push_back(formatObjectId(storeUuid, *ref.entity, ref.pk));
    return texts;
}

// Unpacks what save put into the notification; one with another name gives null.
std::shared_ptr<const SavedChanges> SavedChanges::of(const core::Notification& notification) {
    if (notification.name != ContextDidSaveNotification) return nullptr;
    return notification.userObject().object<const SavedChanges>();
}

// Validates, writes or merges, and only then resets the objects, so a failure leaves the changes
// pending. With a parent, the changes reach only that parent and need its own save to go further.
// Saving without changes succeeds and posts nothing.
bool Context::save(core::Error* error) {
    auto saved = std::make_shared<SavedChanges>();
    {
        saved->model = _model;
        saved->storeUuid = storeUuid();
        ChainLock lock(this);
        if (_changed.empty()) {
            _changeOrder.clear(); // changes undone by deleting new objects
            return true;
        }
        // In row order (rows appended in order make the cheapest inserts).
        std::vector<std::pair<uint64_t, Object*>> order;
        order.reserve(_changed.size());
        // The change order may still list objects that have no change left, hence the check on
        // status.
        for (const auto& object : _changeOrder) {
            const auto status = object->_status;
            if (status == Status::Inserted || status == Status::Updated || status == Status::Deleted)
                order.emplace_back(object->key(), object.get());
        }
        std::sort(order.begin(), order.end());
        // Plain pointers are enough because _changeOrder holds the objects until it is cleared
        // below.
        std::vector<Object*> changed;
        changed.reserve(order.size());
        for (const auto& entry : order)
            changed.push_back(entry.second);
        if (!validate(changed, error)) return false;
        if (!(_parent ? mergeIntoParent(changed, error) : commitToStore(changed, error))) return false;

        // The status picks the list for the notification, so it must be read before it is reset to
        // Clean.
        for (Object* o : changed) {
            auto& refs = o->_status == Status::Inserted  ? saved->inserted
                         : o->_status == Status::Updated ? saved->updated
                                                         : saved->deleted;
            refs.push_back({o->_entity, o->_pk});
            if (o->_status == Status::Deleted) {
                // The object may still be held elsewhere; it is marked Invalid and leaves the
                // identity map, so a look-up no longer finds it.
                o->_status = Status::Invalid;
                _registered.erase(o->key());
                continue;
            }
            if (_parent && !o->_dirty.empty()) {
                // The parent may have merged other members in: read the list from it next time.
                for (const auto& r : o->_entity->relationships()) {
                    if (r.toMany && o->dirtyRelationship(r.index)) o->_lists[r.index].reset();
                }
            }
            // A new object joins the identity map, unless nobody but this save holds it.
            if (o->_status == Status::Inserted && o->weak_from_this().use_count() > 1)
                registerObject(o->shared_from_this());
            o->_status = Status::Clean;
            o->_dirty.clear();
        }
        _changed.clear();
        _changeOrder.clear();
    }
    core::Dictionary info;
    info[core::kUserObjectKey] =
        core::Value::fromObject(std::shared_ptr<const SavedChanges>(std::move(saved)));
    // Posted after the block has released the chain lock, so observers run without this save
    // holding it.
    core::NotificationCenter::defaultCenter().post(ContextDidSaveNotification, this, std::move(info));
    return true;
}

// Throws away this context's own changes and returns what they were, in the form
// dropRolledBackChanges takes. Ancestors are not touched, so only this context's mutex is taken.
SavedChanges Context::rollback() {
    SavedChanges thrownAway;
    thrownAway.model = _model;
    thrownAway.storeUuid = storeUuid();
    std::vector<std::shared_ptr<Object>> released;
    {
        std::lock_guard lock(_mutex);
        for (const auto& object : _changeOrder) {
            Object& o = *object;
            switch (o._status) {
            case Status::Inserted:
                thrownAway.inserted.push_back({o._entity, o._pk});
                // A new object has no earlier state to return to, so it becomes invalid. Updated
                // and deleted ones turn clean and unloaded, and their values are read again when
                // next needed.
                o._status = Status::Invalid;
                _registered.erase(o.key());
                break;
            case Status::Updated:
            case Status::Deleted:
                (o._status == Status::Updated ? thrownAway.updated : thrownAway.deleted)
                    .push_back({o._entity, o._pk});
                o._status = Status::Clean;
                o._loaded = false;
                o._row = RowData();
                o._lists.clear();
                break;
            default:
                break;
            }
            o._dirty.clear();
        }
        _changed.clear();
        // The objects go once the lock is let go: releasing the last hold of one may run code
        // that comes back here.
        released.swap(_changeOrder);
    }
    return thrownAway;
}

// Applies another context's rollback to the objects known here, if both use the same store.
// Objects with changes of their own are passed over, so unsaved work in this context survives.
void Context::dropRolledBackChanges(const SavedChanges& rolledBack) {
    if (rolledBack.storeUuid != storeUuid()) return;
    std::lock_guard lock(_mutex);
    auto unchanged = [this](const SavedChanges::Ref& ref) -> std::shared_ptr<Object> {
        auto object = registered(objectKey(ref.entity->index(), ref.pk));
        return object && object->_status == Status::Clean ? object : nullptr;
    };
    for (const auto& ref : rolledBack.inserted) {
        // A row that existed only through the rolled-back insert has nothing behind it any more,
        // so the clean object for it becomes invalid.
        if (auto object = unchanged(ref)) {
            object->_status = Status::Invalid;
            _registered.erase(object->key());
        }
    }
    for (const auto* refs : {&rolledBack.updated, &rolledBack.deleted}) {
        for (const auto& ref : *refs) {
            if (auto object = unchanged(ref)) {
                // Values and lists held here may stem from the discarded changes, so they are
                // dropped and the object stays usable, to be loaded afresh.
                object->_loaded = false;
                object->_row = RowData();
                object->_lists.clear();
            }
        }
    }
}

} // namespace store
