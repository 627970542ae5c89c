/*
 * Stores the description of a record class, with the entity class as model name when none is
 * given.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseClass.h"

// The fallback reads the member _coreDataClass, so the header must keep it declared before
// _modelBaseFileName.
ZVDatabaseClass::ZVDatabaseClass(std::string className, std::string coreDataClass,
                                 std::string modelBaseFileName, PropertyMapping propertyMapping,
                                 Factory factory)
    : _className(std::move(className))
    , _coreDataClass(std::move(coreDataClass))
    , _modelBaseFileName(modelBaseFileName.empty() ? _coreDataClass : std::move(modelBaseFileName))
    , _propertyMapping(std::move(propertyMapping))
    , _factory(std::move(factory)) {}
