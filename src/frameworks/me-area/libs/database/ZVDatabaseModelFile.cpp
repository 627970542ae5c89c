/*
 * Turns JSON model files into store::Model objects. Text goes through readDescription, which
 * checks it entity by entity with readEntity and fills a Description; store::Model::create then
 * makes the model from that, or refuses it. parse starts from text, modelNamed from one resource
 * file, and mergedModelInBundleNamed from the .momd files of a folder, whose entities are joined
 * before a single create call. The first failing step ends the call, and the readers here put the
 * reason in *error when the caller passed one.
 */
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "store/Model.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// What has been read so far, before a store::Model exists. After a failed read it may already hold
// some entities, so it is to be used only when the reader returned true.
struct Description {
    int version = 1;
    std::string storeName;
    std::vector<store::EntityDescription> entities;
};

// Returns false so that a reader can set the reason and leave in one statement. A successful read
// leaves *error as it was, so callers go by the return value and not by the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::optional<store::AttributeType> attributeType(const std::string& text) {
    using T = store::AttributeType;
    static const std::pair<const char*, T> kTypes[] = {
        {"Integer16", T::Integer16}, {"Integer32", T::Integer32}, {"Integer64", T::Integer64},
        {"Float", T::Float},         {"Double", T::Double},       {"Boolean", T::Boolean},
        {"String", T::String},       {"Date", T::Date},           {"Binary", T::Binary},
    };
    for (const auto& [name, type] : kTypes) {
        if (text == name) return type;
    }
    return std::nullopt;
}

// Keeps a rule that is not given apart from one that is not understood: null means Nullify, while
// a non-string or a lower-case "cascade" gives none and makes readEntity fail.
std::optional<store::DeleteRule> deleteRule(const core::Value& value) {
    if (value.isNull()) return store::DeleteRule::Nullify;
    const std::string* text = value.asString();
    if (!text) return std::nullopt;
    if (*text == "Nullify") return store::DeleteRule::Nullify;
    if (*text == "Cascade") return store::DeleteRule::Cascade;
    if (*text == "Deny") return store::DeleteRule::Deny;
    return std::nullopt;
}

// Builds the entity in a local and appends it as the last step, so an entity that fails halfway
// does not reach out.entities.
bool readEntity(const core::Value& entry, Description& out, std::string* error) {
    const std::string* name = entry["name"].asString();
    if (!name) return fail(error, "an entity without a name");
    store::EntityDescription entity(*name);
    // Without an array here the pointer is null and the loop condition skips the loop, so an
    // entity may have no attributes. Relationships work the same way.
    const core::Array* attributes = entry["attributes"].asArray();
    for (size_t i = 0; attributes && i < attributes->size(); ++i) {
        const core::Value& a = (*attributes)[i];
        const std::string* attributeName = a["name"].asString();
        const std::string* typeText = a["type"].asString();
        auto type = typeText ? attributeType(*typeText) : std::nullopt;
        if (!attributeName || !type)
            return fail(error, "entity " + *name + ": an attribute without name or type");
        store::AttributeOptions options;
        options.optional = a["optional"].boolOr(true);
        options.defaultValue = a["default"];
        entity.addAttribute(*attributeName, *type, options);
    }
    const core::Array* relationships = entry["relationships"].asArray();
    for (size_t i = 0; relationships && i < relationships->size(); ++i) {
        const core::Value& r = (*relationships)[i];
        const std::string* relationshipName = r["name"].asString();
        const std::string* destination = r["destination"].asString();
        auto rule = deleteRule(r["deleteRule"]);
        if (!relationshipName || !destination || !rule)
            return fail(error,
                        "entity " + *name + ": a relationship without name, destination or a known rule");
        store::RelationshipOptions options;
        options.inverse = r["inverse"].stringOr("");
        options.deleteRule = *rule;
        options.ordered = r["ordered"].boolOr(false);
        options.optional = r["optional"].boolOr(true);
        if (r["toMany"].boolOr(false))
            entity.addToMany(*relationshipName, *destination, options);
        else
            entity.addToOne(*relationshipName, *destination, options);
    }
    out.entities.push_back(std::move(entity));
    return true;
}

bool readDescription(std::string_view text, Description& out, std::string* error) {
    auto json = core::Json::parse(text);
    if (!json || !json->asDictionary()) return fail(error, "not a JSON object");
    const core::Value& root = *json;
    out.version = static_cast<int>(root["version"].intOr(1));
    out.storeName = root["storeName"].stringOr("");
    // The name is meant for a file, so anything that would lead to another folder is refused:
    // "users" passes, "a/users" and ".." do not.
    if (out.storeName.find('/') != std::string::npos || out.storeName == "." || out.storeName == "..")
        return fail(error, "a store name that is no plain file name");
    const core::Array* entities = root["entities"].asArray();
    if (!entities || entities->empty()) return fail(error, "no entities");
    for (const auto& entry : *entities) {
        if (!readEntity(entry, out, error)) return false;
    }
    return true;
}

// Puts the path in front of the reason from readDescription, so that in a merge the message tells
// which file failed, as in "models/a.momd: no entities".
bool readFile(const std::string& path, Description& out, std::string* error) {
    auto text = core::FileSystem::readFile(path);
    if (!text) return fail(error, "cannot read " + path);
    if (!readDescription(*text, out, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace

std::optional<ZVDatabaseModelFile::Loaded>
ZVDatabaseModelFile::parse(std::string_view text, const std::string& name, std::string* error) {
    Description description;
    if (!readDescription(text, description, error)) return std::nullopt;
    auto model = store::Model::create(name, description.version, std::move(description.entities), error);
    if (!model) return std::nullopt;
    return Loaded{std::move(model), description.storeName};
}

std::optional<ZVDatabaseModelFile::Loaded>
ZVDatabaseModelFile::modelNamed(const core::Bundle& bundle, const std::string& name, std::string* error) {
    auto path = bundle.pathForResource(name, "momd", kModelFolder);
    if (!path || core::FileSystem::isDirectory(*path)) {
        fail(error, "no model resource " + name);
        return std::nullopt;
    }
    Description description;
    if (!readFile(*path, description, error)) return std::nullopt;
    auto model = store::Model::create(name, description.version, std::move(description.entities), error);
    if (!model) return std::nullopt;
    return Loaded{std::move(model), description.storeName};
}

std::shared_ptr<const store::Model> ZVDatabaseModelFile::mergedModelInBundleNamed(const core::Bundle& bundle,
                                                                                  const std::string& name,
                                                                                  std::string* error) {
    auto folder = bundle.pathForResource(name, "bundle", kModelFolder);
    if (!folder || !core::FileSystem::isDirectory(*folder)) {
        fail(error, "no model bundle " + name);
        return nullptr;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(*folder, ec)) {
        if (item.is_regular_file(ec) && item.path().extension() == ".momd")
            files.push_back(item.path().string());
    }
    // directory_iterator gives its entries in no specified order. Sorting fixes the order in which
    // entities are joined and which bad file is reported first.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        fail(error, "no model in bundle " + name);
        return nullptr;
    }
    Description merged;
    // Starts below the default of 1 so that the files alone decide: versions 2 and 5 take it from
    // 0 to 2 to 5, and a lone version 0 stays 0.
    merged.version = 0;
    for (const auto& file : files) {
        Description one;
        // One bad file fails the whole merge. Its storeName is checked by the reader too, but not
        // carried over, since the result is only a model.
        if (!readFile(file, one, error)) return nullptr;
        merged.version = std::max(merged.version, one.version);
        for (auto& entity : one.entities)
            merged.entities.push_back(std::move(entity));
    }
    return store::Model::create(name, merged.version, std::move(merged.entities), error);
}
