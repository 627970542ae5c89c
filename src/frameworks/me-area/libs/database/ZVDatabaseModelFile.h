#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {
class Bundle;
}
namespace store {
class Model;
}

// Data models of the per-class database, kept as JSON resources of the application package:
// "models/<name>.momd" for a model, "models/<name>.bundle/" for a folder of models that are
// merged into one. A model file:
//
//   { "version": 1,
//     "storeName": "ZVMCoreDataGamificationDataValue",          (optional)
//     "entities": [
//       { "name": "ZVCoreDataUser",
//         "attributes": [ { "name": "email", "type": "String", "optional": true, "default": null } ],
//         "relationships": [ { "name": "additionalInfo", "destination": "ZVCoreDataUserAdditionalInfo",
//                              "inverse": "user", "toMany": false, "ordered": false,
//                              "deleteRule": "Cascade" } ] } ] }
//
// Types: Integer16, Integer32, Integer64, Float, Double, Boolean, String, Date, Binary. Delete
// rules: Nullify (default), Cascade, Deny. The model is named after its resource.
struct ZVDatabaseModelFile {
    struct Loaded {
        std::shared_ptr<const store::Model> model;
        // The name of the model's store file (without ".sqlite"); empty when the file gives none.
        std::string storeName;
    };

    static constexpr char kModelFolder[] = "models";

    // None (with the reason in *error) when the resource is missing or does not describe a model.
    static std::optional<Loaded> modelNamed(const core::Bundle& bundle, const std::string& name,
                                            std::string* error = nullptr);
    // All models of the folder resource "<name>.bundle" merged into one model named <name>
    // (version: the highest of theirs). Null when the folder is missing, holds no model or
    // a model cannot be read.
    static std::shared_ptr<const store::Model> mergedModelInBundleNamed(const core::Bundle& bundle,
                                                                        const std::string& name,
                                                                        std::string* error = nullptr);
    // A model from the text of a model file.
    static std::optional<Loaded> parse(std::string_view text, const std::string& name,
                                       std::string* error = nullptr);
};
