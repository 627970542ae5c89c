/*
 * Parses YAML text into an array with one value per document. loadYamlString pulls events from
 * libyaml and feeds them to Builder, which keeps the open containers on a stack and puts each
 * finished value into the one above it. Every scalar stays a text, so numbers and flags are told
 * apart only when a style is applied. An error gives none for the whole text, including documents
 * already completed.
 */
#include "frameworks/stylesheet/ZVStyleSheetLoader.h"

#include "core/FileSystem.h"

#include <yaml.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Builds values from parser events. Containers under construction sit on a stack; an anchored
// node is remembered when it is complete so that later aliases share it.
class Builder {
public:
    bool add(const yaml_event_t& e) {
        switch (e.type) {
        case YAML_DOCUMENT_START_EVENT:
            // Anchors are valid within one document only, so an alias cannot reach back into an
            // earlier one.
            _anchors.clear();
            return true;
        case YAML_SCALAR_EVENT:
            return finish(core::Value(std::string(reinterpret_cast<const char*>(e.data.scalar.value),
                                                  e.data.scalar.length)),
                          e.data.scalar.anchor);
        case YAML_ALIAS_EVENT: {
            auto it = _anchors.find(reinterpret_cast<const char*>(e.data.alias.anchor));
            // An alias needs a completed node: an unknown name, or one used inside the very
            // container it names, fails the load.
            if (it == _anchors.end()) return false;
            return finish(it->second, nullptr);
        }
        case YAML_SEQUENCE_START_EVENT:
            _stack.push_back(Open{false, {}, {}, {}, false, anchorText(e.data.sequence_start.anchor)});
            return true;
        case YAML_MAPPING_START_EVENT:
            _stack.push_back(Open{true, {}, {}, {}, false, anchorText(e.data.mapping_start.anchor)});
            return true;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
            if (_stack.empty()) return false;
            // The container leaves the stack before finish runs, so that finish sees its parent on
            // top. For "a: [1, 2]" the sequence is popped and then stored under "a" in the
            // mapping.
            Open done = std::move(_stack.back());
            _stack.pop_back();
            core::Value v =
                done.isMapping ? core::Value(std::move(done.dictionary)) : core::Value(std::move(done.array));
            // Remembered before the value is moved away; finish therefore gets no anchor.
            if (!done.anchor.empty()) _anchors[done.anchor] = v;
            return finish(std::move(v), nullptr);
        }
        default:
            return true;
        }
    }

    core::Array takeDocuments() { return std::move(_documents); }

private:
    // A container still being filled. Only one of array and dictionary is used, depending on
    // isMapping; hasKey tells whether the next value in a mapping is a key or the value for
    // pendingKey.
    struct Open {
        bool isMapping;
        core::Array array;
        core::Dictionary dictionary;
        std::string pendingKey;
        bool hasKey;
        std::string anchor;
        // A key that is not a text (a mapping or sequence used as key): its entry is left out.
        bool skipEntry = false;
    };

    static std::string anchorText(const yaml_char_t* anchor) {
        return anchor ? std::string(reinterpret_cast<const char*>(anchor)) : std::string();
    }

    bool finish(core::Value v, const yaml_char_t* anchor) {
        if (anchor) _anchors[reinterpret_cast<const char*>(anchor)] = v;
        // With no container open, the value is the root of a document.
        if (_stack.empty()) {
            _documents.push_back(std::move(v));
            return true;
        }
        Open& top = _stack.back();
        if (!top.isMapping) {
            top.array.push_back(std::move(v));
        } else if (!top.hasKey) {
            top.hasKey = true;
            // The value after an unusable key must still be consumed, or it would be taken for the
            // next key.
            top.skipEntry = !v.asString();
            top.pendingKey = v.asString() ? *v.asString() : std::string();
        } else {
            // A repeated key overwrites, so the last value in the mapping stays.
            if (!top.skipEntry) top.dictionary[top.pendingKey] = std::move(v);
            top.hasKey = false;
            top.skipEntry = false;
        }
        return true;
    }

    std::vector<Open> _stack;
    std::map<std::string, core::Value> _anchors;
    core::Array _documents;
};

} // namespace

std::optional<core::Array> ZVStyleSheetLoader::loadYamlString(const std::string& text) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) return std::nullopt;
    // The parser reads from the text without copying it, so the text has to live until the parser
    // is deleted.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    Builder builder;
    bool ok = true;
    while (true) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            ok = false;
            break;
        }
        // Noted before the event is deleted, as its type cannot be relied on afterwards.
        bool end = event.type == YAML_STREAM_END_EVENT;
        bool added = builder.add(event);
        yaml_event_delete(&event);
        if (!added) {
            ok = false;
            break;
        }
        if (end) break;
    }
    // Every way out of the loop leads here, so the parser is released after errors too.
    yaml_parser_delete(&parser);
    if (!ok) return std::nullopt;
    // A text without documents gives an empty array, which differs from the none of a failed
    // parse.
    return builder.takeDocuments();
}

// None stands for an unreadable file as well as for a YAML error; the caller cannot tell them
// apart.
std::optional<core::Array> ZVStyleSheetLoader::loadYamlFile(const std::string& path) {
    auto text = core::FileSystem::readFile(path);
    if (!text) return std::nullopt;
    return loadYamlString(*text);
}
