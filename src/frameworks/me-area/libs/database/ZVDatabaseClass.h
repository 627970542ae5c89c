#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

class ZVDatabaseObject;

// What the database framework knows of a record class: its name, the entity class of its
// records, the model that entity belongs to and the property names that differ from the
// entity's attribute names. Record classes do not build one themselves: ZVDatabaseRecord<T>
// makes it once from the class's hooks. Classes of one model share one store and one pair of
// root and main contexts.
class ZVDatabaseClass {
public:
    using Factory = std::function<std::shared_ptr<ZVDatabaseObject>()>;
    // Entity attribute name -> record property name.
    using PropertyMapping = std::map<std::string, std::string>;

    ZVDatabaseClass(std::string className, std::string coreDataClass, std::string modelBaseFileName,
                    PropertyMapping propertyMapping, Factory factory);
    ZVDatabaseClass(const ZVDatabaseClass&) = delete;
    ZVDatabaseClass& operator=(const ZVDatabaseClass&) = delete;

    const std::string& className() const { return _className; }
    const std::string& coreDataClassForPersistentObject() const { return _coreDataClass; }
    const std::string& managedObjectModelBaseFileName() const { return _modelBaseFileName; }
    const PropertyMapping& propertyMappingDictionary() const { return _propertyMapping; }

    // A new record of the class that wraps nothing yet.
    std::shared_ptr<ZVDatabaseObject> makeRecord() const { return _factory(); }

private:
    std::string _className;
    std::string _coreDataClass;
    std::string _modelBaseFileName;
    PropertyMapping _propertyMapping;
    Factory _factory;
};
