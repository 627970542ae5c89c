#pragma once
#include "frameworks/me-area/libs/database/ZVDatabaseClass.h"
#include "frameworks/me-area/libs/database/ZVDatabaseObjectProtocol.h"

#include "core/Date.h"
#include "core/NotificationCenter.h"
#include "core/Value.h"
#include "store/Predicate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSDictionaryProxy;

namespace store {
class Context;
class Object;
} // namespace store

// The base of the records of the per-class database: a record wraps one stored object of its
// entity (in the calling thread's context of its model, see ZVDatabase), or, when transient,
// a dictionary proxy that is never stored. A record made by plain construction wraps nothing:
// its accessors write nothing and read none.
//
// A record belongs to the context it was created or found in, and so to that context's thread.
// Record classes derive from ZVDatabaseRecord<T>, which gives them the class-level creation
// and finders; this class holds what does not depend on the class.
class ZVDatabaseObject : public ZVDatabaseObjectProtocol,
                         public std::enable_shared_from_this<ZVDatabaseObject> {
public:
    ZVDatabaseObject();
    ~ZVDatabaseObject() override;
    ZVDatabaseObject(const ZVDatabaseObject&) = delete;
    ZVDatabaseObject& operator=(const ZVDatabaseObject&) = delete;

    // The class of this record.
    virtual const ZVDatabaseClass& recordClass() const = 0;

    // Hook: entity attribute name -> record property name, for the names that differ.
    static ZVDatabaseClass::PropertyMapping propertyMappingDictionary() { return {}; }

    // The entity class of the wrapped object; empty for transient and plain records.
    const std::string& coreDataClass() const { return _coreDataClass; }
    std::shared_ptr<store::Object> coreDataObject() const { return _coreDataObject; }
    void setCoreDataObject(std::shared_ptr<store::Object> object);
    // The proxy of a transient record, else null.
    const std::shared_ptr<NSDictionaryProxy>& dictionaryProxy() const { return _proxy; }
    std::shared_ptr<store::Object> persistentObject() const override { return _coreDataObject; }
    // Null for transient and plain records.
    std::shared_ptr<store::Context> managedObjectContext() const;
    // A stored record whose context has been let go (its stores were torn down): it reads only
    // what it had loaded and takes no changes, so it must not be taken for the current data.
    bool hasLostItsStore() const;

    // The stored object's id text, fixed from the object's creation on (also before its first
    // save); findByObjectId turns it back into a record of the same object.
    std::string objectId() const override;

    // Runs the block on the context's own queue and waits; without a context, right here.
    void performBlockAndWait(const std::function<void()>& block) override;

    // Saves the record's context and each parent up to the store file, and waits. Does nothing
    // (true) when the context has nothing to save or the record has no stored object. A failed
    // save is logged and rolled back along the chain (see saveContextChain): false.
    [[nodiscard]] bool save() override;
    // The same save on the context's own queue; the completion (optional) then runs on the
    // main queue with (true, none) after a save, (false, error) after a failure and
    // (false, none) when there was nothing to save.
    void saveInBackgroundWithCompletion(SaveCompletion completion) override;
    void saveInBackground() { saveInBackgroundWithCompletion(nullptr); }
    // The same; on success the completion runs, otherwise the error handler (with no error
    // when there was nothing to save). Both on the main queue; either may be empty.
    void saveInBackgroundWithErrorHandlerCompletion(SaveErrorHandler errorHandler,
                                                    std::function<void()> completion) override;

    // From now on, whenever the context that holds the other record's object now completes
    // a save, this record saves in the background. One link at a time: a new call replaces
    // the old one; the link ends when this record is released.
    void saveAlongSideDatabaseObject(const std::shared_ptr<ZVDatabaseObject>& other);

    // The same record, or a record wrapping the identical stored object.
    bool isEqual(const ZVDatabaseObjectProtocol& other) const;

    // Class-level operations for an explicit record class (ZVDatabaseRecord<T> wraps them).
    // Each works in the calling thread's context of the class's model; creation answers null
    // when there is no context or the store cannot take a new object.
    static std::shared_ptr<ZVDatabaseObject> createEntity(const ZVDatabaseClass& cls);
    static std::shared_ptr<ZVDatabaseObject>
    createEntityWithParent(const ZVDatabaseClass& cls, const std::shared_ptr<ZVDatabaseObject>& parent);
    static std::shared_ptr<ZVDatabaseObject> createTransientEntity(const ZVDatabaseClass& cls);
    static std::shared_ptr<ZVDatabaseObject>
    databaseObjectWithCoreDataObject(const ZVDatabaseClass& cls, std::shared_ptr<store::Object> object);
    // A record around a new object of the entity inserted into the context.
    static std::shared_ptr<ZVDatabaseObject>
    createEntityOfClassInContext(const ZVDatabaseClass& cls, const std::string& entity,
                                 const std::shared_ptr<store::Context>& context);
    // In the order the store answers (the order the objects were created).
    static std::vector<std::shared_ptr<ZVDatabaseObject>>
    findAllByPredicate(const ZVDatabaseClass& cls, const store::Predicate& predicate);
    static std::vector<std::shared_ptr<ZVDatabaseObject>>
    findAllByAttributeWithValue(const ZVDatabaseClass& cls, std::string_view attribute,
                                const core::Value& value);
    // None when the text is no id of an existing object of the class's entity in its store.
    static std::shared_ptr<ZVDatabaseObject> findByObjectId(const ZVDatabaseClass& cls,
                                                            std::string_view objectId);

    // The predicate with every key path whose first name is a record property of the mapping
    // renamed to its attribute ("firstname.length" -> "firstName.length"). Works on the
    // parsed predicate: names inside longer names and values are left alone.
    static store::Predicate
    predicateByReplacingPropertiesInDictionaryInPredicate(const ZVDatabaseClass::PropertyMapping& mapping,
                                                          const store::Predicate& predicate);
    // The attribute to search for a name given to findAllByAttributeWithValue: the name itself
    // when the entity knows it, the attribute of a mapped property name, else the name itself
    // (with a warning).
    static std::string coreDataAttributeFromAttributeFromPersistentClass(const ZVDatabaseClass& cls,
                                                                         std::string_view attribute);

    // Saves the context, then each of its parents, up to the store file. True when every
    // save succeeded (also when there was nothing to save). At the first failure the context
    // that failed is rolled back, and the children that had handed it their changes drop them
    // too: nothing of the refused write waits in memory for a later save to carry in.
    [[nodiscard]] static bool saveContextChain(const std::shared_ptr<store::Context>& context,
                                               core::Error* error = nullptr);

protected:
    // Values by entity attribute name, from the stored object or the proxy; none otherwise.
    core::Value attributeValue(std::string_view attribute) const;
    void setAttributeValue(std::string_view attribute, const core::Value& value);
    std::optional<std::string> stringAttribute(std::string_view attribute) const;
    void setStringAttribute(std::string_view attribute, const std::optional<std::string>& value);
    std::optional<core::Date> dateAttribute(std::string_view attribute) const;
    void setDateAttribute(std::string_view attribute, const std::optional<core::Date>& value);

    // Records that this record's saves save too (each save of this record saves them the
    // same way). None by default.
    virtual std::vector<std::shared_ptr<ZVDatabaseObject>> recordsSavedWithThisRecord() { return {}; }

private:
    void initWithCoreDataObject(std::shared_ptr<store::Object> object);
    void initWithProxy(std::shared_ptr<NSDictionaryProxy> proxy);

    std::string _coreDataClass;
    std::shared_ptr<store::Object> _coreDataObject;
    std::shared_ptr<NSDictionaryProxy> _proxy;
    core::Observation _saveAlongObservation;
};

// The class side of a record class T. T derives from ZVDatabaseRecord<T> and supplies, as
// static members:
//   static const char* className();                       e.g. "ZVDatabaseUser"
//   static std::string coreDataClassForPersistentObject(); the entity class of its records
// and may supply
//   static std::string managedObjectModelBaseFileName();  the model (default: the entity class)
//   static ZVDatabaseClass::PropertyMapping propertyMappingDictionary();
template <class T> class ZVDatabaseRecord : public ZVDatabaseObject {
public:
    static std::string managedObjectModelBaseFileName() { return T::coreDataClassForPersistentObject(); }

    static const ZVDatabaseClass& databaseClass() {
        static const ZVDatabaseClass cls(
            T::className(), T::coreDataClassForPersistentObject(), T::managedObjectModelBaseFileName(),
            T::propertyMappingDictionary(),
            []() -> std::shared_ptr<ZVDatabaseObject> { return std::make_shared<T>(); });
        return cls;
    }
    const ZVDatabaseClass& recordClass() const override { return databaseClass(); }

    static std::shared_ptr<T> createEntity() { return cast(ZVDatabaseObject::createEntity(databaseClass())); }
    static std::shared_ptr<T> createEntityWithParent(const std::shared_ptr<ZVDatabaseObject>& parent) {
        return cast(ZVDatabaseObject::createEntityWithParent(databaseClass(), parent));
    }
    static std::shared_ptr<T> createTransientEntity() {
        return cast(ZVDatabaseObject::createTransientEntity(databaseClass()));
    }
    static std::shared_ptr<T> databaseObjectWithCoreDataObject(std::shared_ptr<store::Object> object) {
        return cast(ZVDatabaseObject::databaseObjectWithCoreDataObject(databaseClass(), std::move(object)));
    }
    static std::vector<std::shared_ptr<T>> findAllByPredicate(const store::Predicate& predicate) {
        return castAll(ZVDatabaseObject::findAllByPredicate(databaseClass(), predicate));
    }
    static std::vector<std::shared_ptr<T>> findAllByAttributeWithValue(std::string_view attribute,
                                                                       const core::Value& value) {
        return castAll(ZVDatabaseObject::findAllByAttributeWithValue(databaseClass(), attribute, value));
    }
    static std::shared_ptr<T> findByObjectId(std::string_view objectId) {
        return cast(ZVDatabaseObject::findByObjectId(databaseClass(), objectId));
    }

private:
    static std::shared_ptr<T> cast(std::shared_ptr<ZVDatabaseObject> record) {
        return std::static_pointer_cast<T>(std::move(record));
    }
    static std::vector<std::shared_ptr<T>> castAll(std::vector<std::shared_ptr<ZVDatabaseObject>> records) {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(records.size());
        for (auto& record : records)
            out.push_back(cast(std::move(record)));
        return out;
    }
};
