/*
 * Wraps stored objects in records and handles their creation, search, values and saving. The
 * class-level functions work in a context, mostly the calling thread's for the given
 * ZVDatabaseClass, and pass the objects they insert or fetch through
 * databaseObjectWithCoreDataObject to make records. Values come from the stored object if there is
 * one, else from the dictionary proxy. Both save paths run saveContextChain on the context's
 * queue; it saves upwards through the parents and undoes refused changes. Searches by predicate or
 * attribute first translate record property names to entity attribute names.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseObject.h"

#include "frameworks/me-area/libs/database/ManagedObjectContextZVDatabase.h"
#include "frameworks/me-area/libs/database/NSDictionaryProxy.h"
#include "frameworks/me-area/libs/database/PersistentStoreCoordinatorZVDatabase.h"

#include "core/Log.h"
#include "core/RunLoop.h"
#include "store/Context.h"
#include "store/PersistentStore.h"

namespace {

constexpr char kObjectLog[] = "ZVDatabase";

std::string firstName(const std::string& keyPath) {
    return keyPath.substr(0, keyPath.find('.'));
}

} // namespace

ZVDatabaseObject::ZVDatabaseObject() = default;

ZVDatabaseObject::~ZVDatabaseObject() = default;

void ZVDatabaseObject::initWithCoreDataObject(std::shared_ptr<store::Object> object) {
    // The name has to be read before the next line moves the object away.
    _coreDataClass = object ? object->entity().name() : std::string();
    _coreDataObject = std::move(object);
}

void ZVDatabaseObject::initWithProxy(std::shared_ptr<NSDictionaryProxy> proxy) {
    _proxy = std::move(proxy);
}

void ZVDatabaseObject::setCoreDataObject(std::shared_ptr<store::Object> object) {
    _coreDataObject = std::move(object);
}

std::shared_ptr<store::Context> ZVDatabaseObject::managedObjectContext() const {
    return _coreDataObject ? _coreDataObject->context() : nullptr;
}

bool ZVDatabaseObject::hasLostItsStore() const {
    // Transient and plain records have no context either; testing the object first keeps them from
    // counting as lost.
    return _coreDataObject && !_coreDataObject->context();
}

std::string ZVDatabaseObject::objectId() const {
    return _coreDataObject ? _coreDataObject->objectIdText() : std::string();
}

void ZVDatabaseObject::performBlockAndWait(const std::function<void()>& block) {
    if (!block) return;
    if (auto context = managedObjectContext())
        context->performBlockAndWait(block);
    else
        block();
}

// Goes from the child to the root, since each save hands the changes one level up. A null context
// runs no loop and counts as success.
bool ZVDatabaseObject::saveContextChain(const std::shared_ptr<store::Context>& context, core::Error* error) {
    // Contexts are safe to use from any thread, so the parents are saved right here rather
    // than on their own queues: a worker saving through the main context must not wait for
    // the main thread.
    std::vector<std::shared_ptr<store::Context>> handedOn;
    for (auto current = context; current; current = current->parent()) {
        if (current->save(error)) {
            handedOn.push_back(current);
            continue;
        }
        // Take a chain of worker, main and root in which root refuses: handedOn is then worker,
        // main. Root rolls back, and what it threw away is dropped from main first and from worker
        // second. When the very first context fails, handedOn is empty and its own rollback is all
        // that happens.
        const store::SavedChanges thrownAway = current->rollback();
        for (auto it = handedOn.rbegin(); it != handedOn.rend(); ++it)
            (*it)->dropRolledBackChanges(thrownAway);
        return false;
    }
    return true;
}

bool ZVDatabaseObject::save() {
    bool saved = true;
    if (auto context = managedObjectContext()) {
        context->performBlockAndWait([&context, &saved] {
            // Only the record's own context is asked: if it has no changes, the chain is not
            // walked, even when a parent still holds unsaved ones.
            if (!context->hasChanges()) return;
            core::Error error;
            if (saveContextChain(context, &error)) return;
            core::logError(kObjectLog, "save failed: %@", error.description());
            saved = false;
        });
    }
    // Runs even after a failure above, and one failure does not stop the rest. Each of these
    // records saves its own companions in turn, so the lists must not lead back to this record, or
    // the recursion would not end.
    for (const auto& record : recordsSavedWithThisRecord()) {
        if (record && !record->save()) saved = false;
    }
    return saved;
}

void ZVDatabaseObject::saveInBackgroundWithCompletion(SaveCompletion completion) {
    auto report = [completion](bool success, std::optional<core::Error> error) {
        if (!completion) {
            // Nobody asked: the failure (already rolled back) is at least written down.
            if (error) core::logError(kObjectLog, "save failed: %@", error->description());
            return;
        }
        core::RunLoop::main().async(
            [completion, success, error = std::move(error)] { completion(success, std::move(error)); });
    };
    if (auto context = managedObjectContext()) {
        // The block holds the context, not the record: a save once started ends also when its
        // record is released meanwhile.
        context->performBlock([context, report] {
            // Asked inside the block, when the save's turn has come, so changes made between the
            // call and that moment still count.
            if (!context->hasChanges()) return report(false, std::nullopt);
            core::Error error;
            if (saveContextChain(context, &error)) return report(true, std::nullopt);
            report(false, std::move(error));
        });
    } else {
        report(false, std::nullopt);
    }
    // Queued without waiting and without a completion: the caller's completion speaks for this
    // record's own save alone, and a failure here goes only to the log.
    for (const auto& record : recordsSavedWithThisRecord()) {
        if (record) record->saveInBackground();
    }
}

void ZVDatabaseObject::saveInBackgroundWithErrorHandlerCompletion(SaveErrorHandler errorHandler,
                                                                  std::function<void()> completion) {
    saveInBackgroundWithCompletion(
        [errorHandler = std::move(errorHandler),
         completion = std::move(completion)](bool success, std::optional<core::Error> error) {
            if (success) {
                if (completion) completion();
            } else if (errorHandler) {
                // Also reached when there was nothing to save, so the handler has to check the
                // optional before it reads an error from it.
                errorHandler(std::move(error));
            }
        });
}

void ZVDatabaseObject::saveAlongSideDatabaseObject(const std::shared_ptr<ZVDatabaseObject>& other) {
    // The old link goes first, so a call with null, or with a record that has no context, just
    // ends it.
    _saveAlongObservation.reset();
    auto context = other ? other->managedObjectContext() : nullptr;
    if (!context) return;
    // Listens to this one context only. The callback holds the record weakly because the record
    // owns the observation: a strong pointer would keep the record alive through its own member.
    _saveAlongObservation = core::NotificationCenter::defaultCenter().addObserver(
        store::ContextDidSaveNotification, context.get(),
        [weak = weak_from_this()](const core::Notification&) {
            if (auto self = weak.lock()) self->saveInBackground();
        });
}

bool ZVDatabaseObject::isEqual(const ZVDatabaseObjectProtocol& other) const {
    if (static_cast<const ZVDatabaseObjectProtocol*>(this) == &other) return true;
    auto mine = persistentObject();
    // Two transient records both have a null object; without the test of mine they would count as
    // equal.
    return mine && mine == other.persistentObject();
}

// Class-level operations.

std::shared_ptr<ZVDatabaseObject>
ZVDatabaseObject::createEntityOfClassInContext(const ZVDatabaseClass& cls, const std::string& entity,
                                               const std::shared_ptr<store::Context>& context) {
    if (!context) return nullptr;
    core::Error error;
    auto object = context->insert(entity, &error);
    if (!object) {
        core::logError(kObjectLog, "cannot create a %@: %@", entity, error.description());
        return nullptr;
    }
    return databaseObjectWithCoreDataObject(cls, std::move(object));
}

std::shared_ptr<ZVDatabaseObject> ZVDatabaseObject::createEntity(const ZVDatabaseClass& cls) {
    return createEntityOfClassInContext(
        cls, cls.coreDataClassForPersistentObject(),
        ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(cls));
}

std::shared_ptr<ZVDatabaseObject>
ZVDatabaseObject::createEntityWithParent(const ZVDatabaseClass& cls,
                                         const std::shared_ptr<ZVDatabaseObject>& parent) {
    auto record = createEntity(cls);
    // The parent only sets off saves; no relationship between the stored objects is written here.
    // A null parent still gives a record, without a link.
    if (record) record->saveAlongSideDatabaseObject(parent);
    return record;
}

std::shared_ptr<ZVDatabaseObject> ZVDatabaseObject::createTransientEntity(const ZVDatabaseClass& cls) {
    auto record = cls.makeRecord();
    record->initWithProxy(std::make_shared<NSDictionaryProxy>());
    return record;
}

std::shared_ptr<ZVDatabaseObject>
ZVDatabaseObject::databaseObjectWithCoreDataObject(const ZVDatabaseClass& cls,
                                                   std::shared_ptr<store::Object> object) {
    // makeRecord decides the concrete type. ZVDatabaseRecord<T> casts the result to T without a
    // check, so the record has to be made through the same cls that the caller passed.
    auto record = cls.makeRecord();
    record->initWithCoreDataObject(std::move(object));
    return record;
}

std::vector<std::shared_ptr<ZVDatabaseObject>>
ZVDatabaseObject::findAllByPredicate(const ZVDatabaseClass& cls, const store::Predicate& predicate) {
    std::vector<std::shared_ptr<ZVDatabaseObject>> records;
    auto context = ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(cls);
    if (!context) return records;
    auto renamed =
        predicateByReplacingPropertiesInDictionaryInPredicate(cls.propertyMappingDictionary(), predicate);
    core::Error error;
    std::vector<std::shared_ptr<store::Object>> objects;
    bool failed = false;
    context->performBlockAndWait([&] {
        objects =
            context->fetch(store::FetchRequest(cls.coreDataClassForPersistentObject(), renamed), &error);
        // An empty result may just mean that nothing matched; only a filled-in error domain marks
        // it as a failure.
        failed = objects.empty() && !error.domain.empty();
    });
    if (failed) core::logError(kObjectLog, "fetch of %@ failed: %@", cls.className(), error.description());
    records.reserve(objects.size());
    for (auto& object : objects)
        records.push_back(databaseObjectWithCoreDataObject(cls, std::move(object)));
    return records;
}

std::vector<std::shared_ptr<ZVDatabaseObject>>
ZVDatabaseObject::findAllByAttributeWithValue(const ZVDatabaseClass& cls, std::string_view attribute,
                                              const core::Value& value) {
    const std::string name = coreDataAttributeFromAttributeFromPersistentClass(cls, attribute);
    // The attribute is already the entity's name: no renaming.
    std::vector<std::shared_ptr<ZVDatabaseObject>> records;
    auto context = ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(cls);
    if (!context) return records;
    std::vector<std::shared_ptr<store::Object>> objects;
    // The predicate is built here because findAllByPredicate would translate the name again.
    // Suppose the mapping pairs attribute "nick" with property "name" and the entity also has an
    // attribute "name": the lookup above keeps "name", but a second translation would search
    // "nick".
    context->performBlockAndWait([&] {
        objects = context->fetch(store::FetchRequest(cls.coreDataClassForPersistentObject(),
                                                     store::Predicate::equal(name, value)));
    });
    records.reserve(objects.size());
    for (auto& object : objects)
        records.push_back(databaseObjectWithCoreDataObject(cls, std::move(object)));
    return records;
}

std::shared_ptr<ZVDatabaseObject> ZVDatabaseObject::findByObjectId(const ZVDatabaseClass& cls,
                                                                   std::string_view objectId) {
    if (!PersistentStoreCoordinatorZVDatabase::ZV_storeCoordinatorForDatabase(cls)) return nullptr;
    auto context = ManagedObjectContextZVDatabase::ZV_contextForCurrentThreadForDatabaseClass(cls);
    if (!context) return nullptr;
    std::shared_ptr<store::Object> object;
    context->performBlockAndWait([&] { object = context->objectWithIdText(objectId); });
    // Only objects of the class's own entity: an id of another entity of the model names no
    // record of this class.
    if (!object || object->entity().name() != cls.coreDataClassForPersistentObject()) return nullptr;
    return databaseObjectWithCoreDataObject(cls, std::move(object));
}

store::Predicate ZVDatabaseObject::predicateByReplacingPropertiesInDictionaryInPredicate(
    const ZVDatabaseClass::PropertyMapping& mapping, const store::Predicate& predicate) {
    if (mapping.empty()) return predicate;
    // The mapping runs from attribute to property, so it is searched by its values. With
    // emailAddress mapped to email, "email.length" has the first name "email"; the rest from
    // position 5 is appended, giving "emailAddress.length". "emails" stays as it is, since whole
    // first names are compared.
    return predicate.mapKeyPaths([&mapping](const std::string& keyPath) {
        const std::string first = firstName(keyPath);
        for (const auto& [attribute, property] : mapping) {
            if (property == first) return attribute + keyPath.substr(first.size());
        }
        return keyPath;
    });
}

std::string ZVDatabaseObject::coreDataAttributeFromAttributeFromPersistentClass(const ZVDatabaseClass& cls,
                                                                                std::string_view attribute) {
    const std::string name(attribute);
    const std::string& entityName = cls.coreDataClassForPersistentObject();
    auto coordinator = PersistentStoreCoordinatorZVDatabase::ZV_storeCoordinatorForDatabase(cls);
    const store::EntityDescription* entity = coordinator ? coordinator->model().entity(entityName) : nullptr;
    // Names the entity knows come first, so an attribute wins over a property of the same name.
    // Without a coordinator or an entity there is nothing to check against, and the name goes back
    // without a warning.
    if (!entity || entity->attribute(name) || entity->relationship(name)) return name;
    const auto& mapping = cls.propertyMappingDictionary();
    // A key of the mapping is an attribute name already. Only then are the values searched: with
    // emailAddress mapped to email, "email" gives "emailAddress".
    if (mapping.count(name)) return name;
    for (const auto& [attributeName, property] : mapping) {
        if (property == name) return attributeName;
    }
    core::logWarning(kObjectLog, "Warning: %@ > Core data class %@ may not support searching by %@.",
                     cls.className(), entityName, name);
    core::logWarning(kObjectLog,
                     "Did you forget to add the attribute %@ to the method propertyMappingDictionary: ?",
                     name);
    return name;
}

// Values of the wrapped object.

core::Value ZVDatabaseObject::attributeValue(std::string_view attribute) const {
    if (_coreDataObject) return _coreDataObject->value(attribute);
    if (_proxy) return _proxy->valueForKey(attribute);
    return {};
}

void ZVDatabaseObject::setAttributeValue(std::string_view attribute, const core::Value& value) {
    if (_coreDataObject) {
        // This setter returns nothing, so a refusal by the stored object shows only in the log.
        if (!_coreDataObject->setValue(attribute, value))
            core::logWarning(kObjectLog, "%@ could not take a value for %@", _coreDataClass,
                             std::string(attribute));
    } else if (_proxy) {
        _proxy->setValueForKey(attribute, value);
    }
}

std::optional<std::string> ZVDatabaseObject::stringAttribute(std::string_view attribute) const {
    // Kept in a local so that the text asString points to is still there when it is copied out.
    core::Value value = attributeValue(attribute);
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

void ZVDatabaseObject::setStringAttribute(std::string_view attribute,
                                          const std::optional<std::string>& value) {
    // No value is written as a null core::Value rather than skipped, so the old text does not stay
    // behind. An empty string is passed on as text.
    setAttributeValue(attribute, value ? core::Value(*value) : core::Value());
}

std::optional<core::Date> ZVDatabaseObject::dateAttribute(std::string_view attribute) const {
    return attributeValue(attribute).asDate();
}

void ZVDatabaseObject::setDateAttribute(std::string_view attribute, const std::optional<core::Date>& value) {
    setAttributeValue(attribute, value ? core::Value(*value) : core::Value());
}
