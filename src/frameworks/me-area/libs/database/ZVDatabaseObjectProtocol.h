#pragma once
#include "core/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace store {
class Object;
}

// What every record of the per-class database answers, stored or transient. The class side
// (createEntity, createTransientEntity, findAllByAttributeWithValue, findAllByPredicate,
// findByObjectId) is ZVDatabaseRecord<T>'s.
class ZVDatabaseObjectProtocol {
public:
    // success, and the error of a failed save (none also when there was nothing to save).
    using SaveCompletion = std::function<void(bool success, std::optional<core::Error> error)>;
    using SaveErrorHandler = std::function<void(std::optional<core::Error> error)>;

    virtual ~ZVDatabaseObjectProtocol() = default;

    virtual void performBlockAndWait(const std::function<void()>& block) = 0;
    // False when the save failed (or one of the records saved with it).
    [[nodiscard]] virtual bool save() = 0;
    virtual void saveInBackgroundWithErrorHandlerCompletion(SaveErrorHandler errorHandler,
                                                            std::function<void()> completion) = 0;
    virtual void saveInBackgroundWithCompletion(SaveCompletion completion) = 0;
    // Empty for a record that has no stored object.
    virtual std::string objectId() const = 0;
    virtual std::shared_ptr<store::Object> persistentObject() const = 0;
};
