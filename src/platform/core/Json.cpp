#include "core/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace core {
namespace {

using nlohmann::json;

// Builds Values straight from the parser's events, without a recursive walk, and refuses
// nesting that would make the Value tree too deep to destroy safely.
class ValueBuilder : public nlohmann::json_sax<json> {
public:
    std::optional<Value> result;

    bool null() override { return put(Value()); }
    bool boolean(bool v) override { return put(Value(v)); }
    bool number_integer(number_integer_t v) override { return put(Value(static_cast<long long>(v))); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v <= static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max()))
            return put(Value(static_cast<long long>(v)));
        return put(Value(static_cast<double>(v)));
    }
    bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
    bool string(string_t& v) override { return put(Value(std::move(v))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Frame{Dictionary{}, {}, {}, true}); }
    bool key(string_t& k) override {
        _stack.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Frame{{}, Array{}, {}, false}); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        Dictionary dict;
        Array array;
        std::string key;
        bool isObject;
    };

    bool open(Frame frame) {
        if (static_cast<int>(_stack.size()) >= Json::kMaxDepth) return false;
        _stack.push_back(std::move(frame));
        return true;
    }
    bool close() {
        Frame frame = std::move(_stack.back());
        _stack.pop_back();
        return frame.isObject ? put(Value(std::move(frame.dict))) : put(Value(std::move(frame.array)));
    }
    bool put(Value v) {
        if (_stack.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& top = _stack.back();
        if (top.isObject)
            top.dict.insert_or_assign(std::move(top.key), std::move(v));
        else
            top.array.push_back(std::move(v));
        return true;
    }

    std::vector<Frame> _stack;
};

json toJson(const Value& v, int depth) {
    if (depth > Json::kMaxDepth) return nullptr;
    switch (v.type()) {
    case Value::Type::Null:
    case Value::Type::Object:
        return nullptr;
    case Value::Type::Bool:
        return *v.asBool();
    case Value::Type::Integer:
        return *v.asInt();
    case Value::Type::Double: {
        double d = *v.asDouble();
        return std::isfinite(d) ? json(d) : json(nullptr);
    }
    case Value::Type::String:
        return *v.asString();
    case Value::Type::Date:
        return v.asDate()->timeIntervalSince1970();
    case Value::Type::Array: {
        json out = json::array();
        for (const Value& item : *v.asArray())
            out.push_back(toJson(item, depth + 1));
        return out;
    }
    case Value::Type::Dictionary: {
        json out = json::object();
        for (const auto& [key, item] : *v.asDictionary())
            out[key] = toJson(item, depth + 1);
        return out;
    }
    }
    return nullptr;
}

} // namespace

std::optional<Value> Json::parse(std::string_view text) {
    ValueBuilder builder;
    try {
        if (!json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::move(builder.result);
}

std::string Json::serialize(const Value& value) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toJson(value, 0).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace core
