/*
 * Turns a text from a style file into a typed value by trying one form after another; the first
 * that fits decides. convertArgumentToObject starts convert with an empty list of variable names,
 * and convert calls itself for a variable's text. Image texts, plain or inside a pattern, go
 * through getImageForPath, which takes off the optional caps before it looks for the image.
 * Enumeration names and variables come from the owning processor's tables, read at each
 * conversion. A number meant for a prepared call has its own entry, which checks the parameter's
 * type first.
 */
#include "frameworks/stylesheet/ZVStyleSheetArgumentConverter.h"

#include "core/Bundle.h"
#include "core/NumberFormat.h"
#include "device/Device.h"
#include "frameworks/stylesheet/StringZVStyleSheetAdditions.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentHelper.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentProcessor.h"
#include "frameworks/stylesheet/ZVStyleSheetLogger.h"
#include "ui/Image.h"

#include <algorithm>
#include <cmath>

namespace {

// Narrows a range from both ends; for a text of white space alone b reaches e and the result is
// empty.
std::string trimWhiteSpace(const std::string& s) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Every single blank separates, so neighbouring blanks give empty pieces: "1  2" yields "1", ""
// and "2". getImageForPath counts the pieces, so this decides whether the caps are taken.
std::vector<std::string> splitAtBlanks(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t blank = s.find(' ', start);
        parts.push_back(s.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return parts;
}

// An unspecified idiom counts as a phone. The limit is exclusive: a height of 480 is not tall, 568
// is.
bool isTallPhone() {
    auto& device = device::Device::current();
    auto idiom = device.userInterfaceIdiom();
    bool phone =
        idiom == device::UserInterfaceIdiom::Phone || idiom == device::UserInterfaceIdiom::Unspecified;
    return phone && device.screenSize().height > 480;
}

std::optional<bool> flagValue(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole word must match, in any case; the first letter then settles the value, so "Yes"
    // gives true and "no" gives false. Digits are not flags: "1" is left for numberValue.
    static const char* const kFlags[] = {"t", "f", "y", "n", "true", "false", "yes", "no"};
    for (const char* f : kFlags)
        if (lower == f) return lower[0] == 't' || lower[0] == 'y';
    return std::nullopt;
}

ui::Variant numberValue(const std::string& text) {
    static const core::NumberFormatter formatter = core::NumberFormatter::decimal("en_US");
    auto n = formatter.number(text);
    if (!n || !std::isfinite(*n)) return {};
    // Whole numbers become integers, so "12.0" gives 12 while "1.5" stays a double. The bound lies
    // below 2^53, where a double still holds each integer exactly, and keeps the cast within
    // int64_t.
    if (*n == std::trunc(*n) && std::abs(*n) < 9.0e15) return ui::Variant(static_cast<int64_t>(*n));
    return ui::Variant(*n);
}

// The bundle's files are searched only when the lookup by name finds nothing.
std::shared_ptr<ui::Image> imageNamed(const std::string& name) {
    if (auto image = ui::Image::named(name)) return image;
    if (auto path = core::Bundle::main()->pathForResource(name, "")) return ui::Image::fromFile(*path);
    return nullptr;
}

// The tall phone's own artwork: the package image name + "-568h@2x".
std::shared_ptr<ui::Image> tallPhoneImage(std::string name) {
    if (name.ends_with(".png")) name.resize(name.size() - 4);
    size_t at2x = name.find("@2x");
    if (at2x != std::string::npos)
        name.insert(at2x, "-568h");
    else
        name += "-568h@2x";
    auto path = core::Bundle::main()->pathForResource(name, "png");
    if (!path) return nullptr;
    // The existence of the "@2x" file is settled above; the lookup by name then uses the name
    // without the scale mark, "bg-568h", and the file itself is read if that finds nothing.
    std::string plain = name;
    for (size_t p; (p = plain.find("@2x")) != std::string::npos;)
        plain.erase(p, 3);
    if (auto image = ui::Image::named(plain)) return image;
    return ui::Image::fromFile(*path);
}

} // namespace

std::optional<ZVStyleSheetArgumentValue>
ZVStyleSheetArgumentConverter::checkArgumentForFunctions(const std::string& text) const {
    // The form "^[ ]*(.+)\((.+)\)[ ]*$": the closing parenthesis is the last character before
    // trailing blanks, the name runs to the last "(" that leaves the argument non-empty.
    if (text.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    // The shortest text that fits has four characters, as in "a(b)".
    if (end < 4 || text[end - 1] != ')') return std::nullopt;
    size_t lead = 0;
    while (lead < end && text[lead] == ' ')
        ++lead;
    size_t argumentEnd = end - 1;
    size_t open = std::string::npos;
    // Searches backwards from the closing parenthesis. "a(b(c)" splits into "a(b" and "c"; in
    // "f(a()" the last "(" would leave nothing inside, so the search goes on to the first one,
    // giving "f" and "a(".
    for (size_t p = argumentEnd; p-- > 0;) {
        if (text[p] != '(' || p + 1 >= argumentEnd) continue;
        // The name needs one character; leading blanks give one back when needed.
        if (p > lead || (p == lead && lead > 0)) {
            open = p;
            break;
        }
    }
    if (open == std::string::npos) return std::nullopt;
    // With nothing but blanks before the parenthesis, as in " (b)", the name is the one blank just
    // before it, which keeps the name non-empty.
    size_t nameStart = open > lead ? lead : lead - 1;
    ZVStyleSheetArgumentValue value;
    value.fullArgumentString = text;
    value.methodName = text.substr(nameStart, open - nameStart);
    value.methodArgument = text.substr(open + 1, argumentEnd - open - 1);
    return value;
}

ui::Variant ZVStyleSheetArgumentConverter::applyMethodForArgumentValue(
    const std::optional<ZVStyleSheetArgumentValue>& value) const {
    // The comparison is exact, so a blank before the parenthesis, "pattern (x.png)", or after the
    // extension, "pattern(x.png )", gives none.
    if (!value || value->methodName != "pattern" || !value->methodArgument.ends_with(".png")) return {};
    auto image = getImageForPath(value->methodArgument);
    if (!image) return {};
    return ui::Variant(ui::Color::pattern(image));
}

std::shared_ptr<ui::Image> ZVStyleSheetArgumentConverter::getImageForPath(const std::string& text) const {
    std::string name = trimWhiteSpace(text);
    std::vector<double> caps;
    // For "(10 5) bg.png" the caps become 10 and 5 and the name "bg.png". With a count other than
    // 2 or 4 the bracket is still removed but caps stays empty, and the image comes back without
    // stretching.
    if (!name.empty() && name.front() == '(') {
        size_t close = name.find(')');
        if (close != std::string::npos) {
            auto pieces = splitAtBlanks(name.substr(1, close - 1));
            if (pieces.size() == 2 || pieces.size() == 4)
                for (auto& piece : pieces)
                    caps.push_back(StringZVStyleSheetAdditions::leadingDoubleValue(piece));
            name = trimWhiteSpace(name.substr(close + 1));
        }
    }
    std::shared_ptr<ui::Image> image;
    // The tall artwork goes first, and a missing one falls back to the ordinary image, so a style
    // need not supply both.
    if (isTallPhone()) image = tallPhoneImage(name);
    if (!image) image = imageNamed(name);
    if (!image) return nullptr;
    // The two-number form takes whole caps: the casts drop any fraction, so 10.7 becomes 10. The
    // four-number form keeps fractions.
    if (caps.size() == 2)
        return image->stretchableWithCaps(static_cast<int>(caps[0]), static_cast<int>(caps[1]));
    if (caps.size() == 4) return image->resizableWithCapInsets({caps[0], caps[1], caps[2], caps[3]});
    return image;
}

// Each call from outside starts with a fresh list, so the check for self-reference covers one
// conversion only.
ui::Variant ZVStyleSheetArgumentConverter::convertArgumentToObject(const std::string& text) const {
    std::vector<std::string> inUse;
    return convert(text, inUse);
}

ui::Variant ZVStyleSheetArgumentConverter::convert(const std::string& text,
                                                   std::vector<std::string>& variablesInUse) const {
    if (auto function = checkArgumentForFunctions(text)) {
        // A function form that yields nothing is not an error here; the text goes on to the later
        // forms.
        ui::Variant result = applyMethodForArgumentValue(function);
        if (!result.isNone()) return result;
    }
    if (text == "nil") return {};
    if (!text.empty() && text.front() == '$') {
        // variablesInUse holds the chain of variables being resolved. With "$a" set to "$b" and
        // "$b" set to "$a", the second visit to "$a" is logged and gives none; without this check
        // the recursion would not end.
        if (std::find(variablesInUse.begin(), variablesInUse.end(), text) != variablesInUse.end()) {
            ZVStyleSheetLogger::defaultLogger().logRefusal("variable " + text + " refers to itself");
            return {};
        }
        const auto& variables = *_processor->variablesDict();
        auto it = variables.find(text);
        // The table's keys include the "$". A variable that is unknown or holds something other
        // than text gives none.
        if (it == variables.end() || !it->second.asString()) return {};
        variablesInUse.push_back(text);
        // The variable's text passes through all the forms again, so it may name an image, a
        // colour or another variable.
        ui::Variant value = convert(*it->second.asString(), variablesInUse);
        variablesInUse.pop_back();
        return value;
    }
    if (text.ends_with(".png")) return ui::Variant(getImageForPath(text));
    // Must come before the number form: "0x" marks a colour here, never a hexadecimal number.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        auto color = ZVStyleSheetArgumentHelper::colorFromString(text);
        return color ? ui::Variant(*color) : ui::Variant();
    }
    // The enumeration table is asked before the flags and numbers, so an entry there wins over
    // both readings.
    if (auto e = _processor->enumValue(text)) return ui::Variant(static_cast<int64_t>(*e));
    if (auto flag = flagValue(text)) return ui::Variant(*flag);
    return numberValue(text);
}

ui::KeyValueResult
ZVStyleSheetArgumentConverter::setPrimitiveDataTypeArgumentForInvocationAtIndexAndMethodSignature(
    const ui::Variant& number, ui::Invocation& invocation, size_t index,
    const ui::MethodInfo& signature) const {
    // The index is checked before the signature's argument list is read; past the end there would
    // be no type to look at.
    if (index >= signature.argumentCount())
        return ui::KeyValueResult::fail(ui::KeyValueResult::Status::WrongArgumentCount,
                                        signature.selector + " takes " +
                                            std::to_string(signature.argumentCount()) + " arguments");
    ui::ValueType type = signature.arguments[index].type;
    if (!ui::isNumericType(type))
        return ui::KeyValueResult::fail(ui::KeyValueResult::Status::WrongType,
                                        signature.selector + " argument " + std::to_string(index) +
                                            ": a number for a " + ui::typeName(type));
    return invocation.setArgument(index, number);
}
