#include "core/Json.h"

#include <algorithm>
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

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) override {
        errorPosition = position;
        // Only the token's shape is kept, never its text (a secret of a configuration file
        // may stand in it). Its text writes a control byte as "<U+XXXX>".
        tokenIsString =
            !lastToken.empty() && lastToken.front() == '"' && lastToken.find("<U+") == std::string::npos;
        tokenLength = lastToken.size();
        tokenEndsInControlByte = lastToken.size() >= 8 && lastToken.back() == '>' &&
                                 lastToken.compare(lastToken.size() - 8, 3, "<U+") == 0;
        errorMessage = e.what();
        return false;
    }

    // Where the parser stopped (bytes read, the offending one included), what it read last,
    // and its message.
    std::size_t errorPosition = 0;
    bool tokenIsString = false;
    std::size_t tokenLength = 0;
    bool tokenEndsInControlByte = false;
    std::string errorMessage;
    // True when the nesting limit ended the reading.
    bool tooDeep = false;

private:
    struct Frame {
        Dictionary dict;
        Array array;
        std::string key;
        bool isObject;
    };

    bool open(Frame frame) {
        if (static_cast<int>(_stack.size()) >= Json::kMaxDepth) {
            tooDeep = true;
            return false;
        }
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

// The parser's message without its prefix and without the text it last read, which may be
// anything of the document (a secret of a configuration file included):
// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while
// parsing value - invalid literal; last read: 'tru,'" gives "syntax error while parsing value
// - invalid literal".
std::string reasonOf(const std::string& message) {
    std::string reason = message;
    if (size_t at = reason.find(": "); at != std::string::npos && reason.compare(0, 1, "[") == 0)
        reason.erase(0, at + 2);
    if (size_t at = reason.find("; last read"); at != std::string::npos) reason.erase(at);
    return reason.empty() ? "not JSON" : reason;
}

} // namespace

std::optional<Value> Json::parse(std::string_view text) {
    return parse(text, nullptr);
}

std::optional<Value> Json::parse(std::string_view text, ParseError* error) {
    ValueBuilder builder;
    bool parsed = false;
    std::string thrown;
    try {
        parsed = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    if (parsed) return std::move(builder.result);
    if (error) {
        // The first byte of the offending token, counted from 0 (the end of the text at most):
        // a text in quotes starts its length before where the parser stopped; any other word
        // (a misspelt literal) starts after the blank or sign before it.
        size_t end = std::min(builder.errorPosition, text.size());
        if (builder.tokenEndsInControlByte && end > 0) --end;
        size_t at = end > 0 ? end - 1 : 0;
        if (builder.tokenIsString && builder.tokenLength <= end) {
            at = end - builder.tokenLength;
        } else if (end > 0) {
            auto delimiter = [](char c) {
                return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '[' ||
                       c == ']' || c == '{' || c == '}';
            };
            at = end;
            while (at > 0 && !delimiter(text[at - 1]))
                --at;
            if (at == end) at = end - 1;
        }
        const std::string_view before = text.substr(0, at);
        const size_t lastBreak = before.rfind('\n');
        error->line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        error->column = lastBreak == std::string_view::npos ? at + 1 : at - lastBreak;
        if (builder.tooDeep) {
            // The parser does not say where it stopped then.
            error->line = error->column = 0;
            error->reason = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        } else {
            error->reason = reasonOf(builder.errorMessage.empty() ? thrown : builder.errorMessage);
        }
    }
    return std::nullopt;
}

std::string Json::serialize(const Value& value) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toJson(value, 0).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace core
