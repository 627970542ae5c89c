/*
 * Turns printf-style texts and typed arguments into strings, and holds the number parsing and
 * value descriptions that go with it. parse cuts a format into literal and conversion pieces,
 * signature reduces those to the kind wanted at each argument index, and renderAll joins the
 * literals with what render makes of each conversion. formatArgs renders whatever it is given,
 * while formatCheckedArgs first requires that an outside format and a known one ask for the same
 * arguments. Calls share no state but a cached "C" locale, which renderAll puts on the calling
 * thread while it works.
 */
#include "core/Format.h"

#include "core/Utf8.h"

#include "core/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <locale.h>
#include <map>
#include <vector>

namespace core {
namespace format_detail {
namespace {

// Widths and precisions above this are refused: a format text from outside must not be
// able to ask for gigabytes of padding.
constexpr int kMaxWidth = 9999;

// signature compares conversions at this grain: "%d" and "%x" are interchangeable, as are "%s" and
// "%@", but "%d" and "%f" are not.
enum class Category { Integer, Floating, Object, Pointer };

struct Count {
    enum class Kind { None, Fixed, Star } kind = Kind::None;
    int value = 0;
    int argIndex = -1; // for Star
};

struct Spec {
    int argIndex = -1;
    std::string flags;
    Count width;
    Count precision;
    char conversion = 0;
};

struct Piece {
    std::string literal; // used when conversion is 0
    Spec spec;
};

struct Parsed {
    std::vector<Piece> pieces;
    bool valid = true;           // every conversion understood
    bool mixedPositions = false; // positional and sequential arguments in one text
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits at i; false when there are none or the number is too large.
bool readNumber(std::string_view f, size_t& i, int& out) {
    size_t start = i;
    long long n = 0;
    while (i < f.size() && isDigit(f[i])) {
        n = n * 10 + (f[i] - '0');
        // Testing after each digit also keeps n from overflowing. On refusal i stays on the
        // offending digit, and parse then copies "%10000d" out as plain text.
        if (n > kMaxWidth) return false;
        ++i;
    }
    out = static_cast<int>(n);
    return i > start;
}

// "n$" at i (positional argument number, 1-based); leaves i unchanged when absent.
bool readPosition(std::string_view f, size_t& i, int& index) {
    // Works on a copy of i because digits without "$" are a width: "%5d" must be reread from the
    // 5, while "%2$d" gives index 1.
    size_t j = i;
    int n = 0;
    if (!readNumber(f, j, n) || j >= f.size() || f[j] != '$' || n < 1) return false;
    index = n - 1;
    i = j + 1;
    return true;
}

Category categoryOf(char conversion) {
    switch (conversion) {
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return Category::Floating;
    case 's':
    case 'S':
    case '@':
        return Category::Object;
    case 'p':
        return Category::Pointer;
    default:
        return Category::Integer;
    }
}

Parsed parse(std::string_view f) {
    Parsed out;
    std::string literal;
    int next = 0;
    bool sawPositional = false, sawSequential = false;
    // Sequential indices follow the order of calls, so a "*" must be read before its conversion
    // takes an index: "%*.*f" uses 0 for the width, 1 for the precision and 2 for the value.
    auto takeIndex = [&](bool positional, int explicitIndex) {
        if (positional) {
            sawPositional = true;
            return explicitIndex;
        }
        sawSequential = true;
        return next++;
    };

    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            literal += f[i++];
            continue;
        }
        size_t start = i++;
        if (i < f.size() && f[i] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        Spec spec;
        int position = -1;
        bool positional = readPosition(f, i, position);
        // Flags are read before the width because "0" is also a digit: "%08.3f" has flag "0",
        // width 8 and precision 3.
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos)
            spec.flags += f[i++];

        bool ok = true;
        auto readCount = [&](Count& count) {
            if (i < f.size() && f[i] == '*') {
                ++i;
                int starPos = -1;
                bool starPositional = readPosition(f, i, starPos);
                count.kind = Count::Kind::Star;
                count.argIndex = takeIndex(starPositional, starPos);
            } else if (i < f.size() && isDigit(f[i])) {
                count.kind = Count::Kind::Fixed;
                ok = readNumber(f, i, count.value) && ok;
            }
        };
        readCount(spec.width);
        if (i < f.size() && f[i] == '.') {
            ++i;
            readCount(spec.precision);
            if (spec.precision.kind == Count::Kind::None) spec.precision.kind = Count::Kind::Fixed; // "%.f"
        }
        // Length modifiers say nothing here: the arguments carry their own types.
        while (i < f.size() && std::string_view("hlqLzjt").find(f[i]) != std::string_view::npos)
            ++i;

        char c = i < f.size() ? f[i] : 0;
        if (!ok || c == 0 || std::string_view("diouxXcCsSfFeEgGaAp@").find(c) == std::string_view::npos) {
            // Not a conversion we write (%n among them): kept as text, and the text is invalid.
            out.valid = false;
            literal += f.substr(start, (c ? i + 1 : i) - start);
            if (c) ++i;
            continue;
        }
        ++i;
        spec.conversion = c;
        spec.argIndex = takeIndex(positional, position);
        if (!literal.empty()) out.pieces.push_back(Piece{std::move(literal), {}});
        literal.clear();
        out.pieces.push_back(Piece{{}, spec});
    }
    if (!literal.empty()) out.pieces.push_back(Piece{std::move(literal), {}});
    out.mixedPositions = sawPositional && sawSequential;
    return out;
}

// Argument index -> kind; none when one index is used as two kinds or indices have gaps.
std::optional<std::map<int, Category>> signature(const Parsed& p) {
    if (!p.valid || p.mixedPositions) return std::nullopt;
    std::map<int, Category> sig;
    auto add = [&](int index, Category c) {
        // emplace leaves an existing entry alone, so a repeated index passes only with the same
        // kind: "%1$d %1$x" does, "%1$d %1$@" does not.
        auto [it, inserted] = sig.emplace(index, c);
        return inserted || it->second == c;
    };
    for (const Piece& piece : p.pieces) {
        const Spec& s = piece.spec;
        if (!s.conversion) continue;
        if (s.width.kind == Count::Kind::Star && !add(s.width.argIndex, Category::Integer))
            return std::nullopt;
        if (s.precision.kind == Count::Kind::Star && !add(s.precision.argIndex, Category::Integer))
            return std::nullopt;
        if (!add(s.argIndex, categoryOf(s.conversion))) return std::nullopt;
    }
    // The map iterates in rising order, so one pass finds a gap: "%1$d %3$d" has indices 0 and 2
    // and fails at 2. A text without conversions yields an empty signature, not none.
    int expected = 0;
    for (const auto& [index, c] : sig) {
        if (index != expected++) return std::nullopt;
    }
    return sig;
}

// Number conversions go through snprintf in the "C" locale, so the decimal point is "."
// even when the process locale says otherwise.
class CLocaleScope {
public:
    CLocaleScope() {
        static locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // uselocale changes the calling thread only, unlike setlocale. If the "C" locale could not
        // be made, _old is null and the thread keeps the locale it had.
        _old = cLocale ? ::uselocale(cLocale) : static_cast<locale_t>(nullptr);
    }
    ~CLocaleScope() {
        if (_old) ::uselocale(_old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t _old;
};

// The values must match the conversion in spec, which render ensures with casts and length
// modifiers. Up to 127 bytes fit the stack buffer beside the terminator; a longer text is
// formatted again at the length snprintf reported.
template <class... T> std::string cFormat(const std::string& spec, T... values) {
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), values...);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), values...);
    big.resize(static_cast<size_t>(n));
    return big;
}

// A null result stands for a missing argument, which the functions below turn into 0 or "(null)".
const Arg* argAt(std::span<const Arg> args, int index) {
    return index >= 0 && static_cast<size_t>(index) < args.size() ? &args[static_cast<size_t>(index)]
                                                                  : nullptr;
}

int64_t asInt(const Arg* a) {
    if (!a) return 0;
    switch (a->kind) {
    case Arg::Kind::Int:
        return a->i;
    case Arg::Kind::UInt:
        return static_cast<int64_t>(a->u);
    case Arg::Kind::Double:
        // Converting a double outside the int64_t range is undefined, so the limit sits just below
        // 2^63 (about 9.22e18); NaN and infinities give 0 as well.
        if (std::isfinite(a->d) && std::fabs(a->d) < 9.2e18) return static_cast<int64_t>(a->d);
        return 0;
    case Arg::Kind::Text:
        return parseInteger(a->text).value_or(0);
    case Arg::Kind::Pointer:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->p));
    }
    return 0;
}

double asDouble(const Arg* a) {
    if (!a) return 0;
    switch (a->kind) {
    case Arg::Kind::Int:
        return static_cast<double>(a->i);
    case Arg::Kind::UInt:
        return static_cast<double>(a->u);
    case Arg::Kind::Double:
        return a->d;
    case Arg::Kind::Text:
        return parseNumber(a->text).value_or(0);
    case Arg::Kind::Pointer:
        return 0;
    }
    return 0;
}

std::string asText(const Arg* a) {
    if (!a) return "(null)";
    switch (a->kind) {
    case Arg::Kind::Int:
        return std::to_string(a->i);
    case Arg::Kind::UInt:
        return std::to_string(a->u);
    case Arg::Kind::Double:
        return numberText(a->d);
    case Arg::Kind::Text:
        return a->text;
    case Arg::Kind::Pointer:
        return a->p ? cFormat("%p", a->p) : "(null)";
    }
    return {};
}

// Numbers and pointers go to snprintf through a spec rebuilt from the parsed parts; texts and
// characters are padded by hand. A width or precision of -1 means none.
std::string render(const Spec& s, std::span<const Arg> args) {
    std::string flags = s.flags;
    int width = -1, precision = -1;
    if (s.width.kind == Count::Kind::Fixed) width = s.width.value;
    if (s.width.kind == Count::Kind::Star) {
        int64_t w = asInt(argAt(args, s.width.argIndex));
        if (w < 0) {
            flags += '-';
            w = -w;
        }
        // A width from an argument is capped instead of refused: 20000 pads to 9999.
        width = static_cast<int>(std::min<int64_t>(w, kMaxWidth));
    }
    if (s.precision.kind == Count::Kind::Fixed) precision = s.precision.value;
    if (s.precision.kind == Count::Kind::Star) {
        int64_t p = asInt(argAt(args, s.precision.argIndex));
        // As in C, a negative "*" precision counts as none; 0 is kept, and cuts a text to nothing.
        precision = p < 0 ? -1 : static_cast<int>(std::min<int64_t>(p, kMaxWidth));
    }
    const Arg* arg = argAt(args, s.argIndex);

    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);

    switch (s.conversion) {
    case 'd':
    case 'i':
        // asInt yields 64 bits, so "ll" replaces whatever length the format wrote: "%5hd" becomes
        // "%5lld" and nothing is narrowed.
        return cFormat(spec + "lld", static_cast<long long>(asInt(arg)));
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        // A negative Int shows its 64-bit two's complement, so -1 under "%x" gives sixteen f's,
        // even when written "%hhx".
        uint64_t u = arg && arg->kind == Arg::Kind::UInt ? arg->u : static_cast<uint64_t>(asInt(arg));
        return cFormat(spec + "ll" + s.conversion, static_cast<unsigned long long>(u));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return cFormat(spec + s.conversion, asDouble(arg));
    case 'p':
        return cFormat(spec + "p", arg && arg->kind == Arg::Kind::Pointer ? arg->p : nullptr);
    default:
        break;
    }

    // Texts: %@ %s %S, and characters %c %C. Padding and precision count bytes, as in C,
    // but a cut never splits a UTF-8 sequence.
    std::string text;
    if (s.conversion == 'c' || s.conversion == 'C') {
        appendUtf8(text, static_cast<uint32_t>(asInt(arg)));
    } else {
        text = asText(arg);
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) {
            size_t cut = static_cast<size_t>(precision);
            // text[cut] is the first byte to drop; while it is a continuation byte, the cut would
            // split a character. "né" is the bytes 6E C3 A9: precision 2 finds A9, steps back to
            // C3 and leaves "n".
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.resize(cut);
        }
    }
    // Padding follows the cut, so "%5.2s" of "abc" gives three spaces and "ab".
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
        std::string pad(static_cast<size_t>(width) - text.size(), ' ');
        text = flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

std::string renderAll(const Parsed& parsed, std::span<const Arg> args) {
    CLocaleScope cLocale;
    std::string out;
    for (const Piece& piece : parsed.pieces) {
        if (piece.spec.conversion)
            out += render(piece.spec, args);
        else
            out += piece.literal;
    }
    return out;
}

} // namespace

Arg valueArg(const Value& v) {
    Arg a;
    switch (v.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
        a.kind = Arg::Kind::Int;
        a.i = *v.asInt();
        break;
    case Value::Type::Double:
        a.kind = Arg::Kind::Double;
        a.d = *v.asDouble();
        break;
    default:
        a.kind = Arg::Kind::Text;
        a.text = describe(v);
        break;
    }
    return a;
}

// Does no checking: "%d %@" with the single argument 7 gives "7 (null)", surplus arguments are
// ignored and a refused conversion comes out as written.
std::string formatArgs(std::string_view fmt, std::span<const Arg> args) {
    return renderAll(parse(fmt), args);
}

// expectedFormat only supplies the signature; the text rendered is outsideFormat, which may
// reorder: "%2$@ %1$d" passes against "%d %@". Signatures have no gaps, so their size is the
// number of arguments needed.
std::optional<std::string> formatCheckedArgs(std::string_view outsideFormat, std::string_view expectedFormat,
                                             std::span<const Arg> args) {
    Parsed outside = parse(outsideFormat);
    auto outsideSig = signature(outside);
    auto expectedSig = signature(parse(expectedFormat));
    if (!outsideSig || !expectedSig || *outsideSig != *expectedSig || expectedSig->size() != args.size())
        return std::nullopt;
    return renderAll(outside, args);
}

} // namespace format_detail

// Two broken formats do not match, even when identical, while two texts without conversions do.
bool placeholdersMatch(std::string_view outsideFormat, std::string_view expectedFormat) {
    auto a = format_detail::signature(format_detail::parse(outsideFormat));
    auto b = format_detail::signature(format_detail::parse(expectedFormat));
    return a && b && *a == *b;
}

std::string numberText(double value, int fractionDigits) {
    // A negative precision would count as none and bring six decimals, so the clamp turns it into
    // 0.
    return format("%.*f", std::clamp(fractionDigits, 0, 60), value);
}

std::string numberText(double value) {
    char buf[64];
    // Without a format argument to_chars gives the shortest text that reads back as the same
    // double, whatever the locale: 0.1 gives "0.1" and 1.0 gives "1".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return format("%g", value);
    return std::string(buf, end);
}

// from_chars takes no "+": drop one, but only in front of the number itself.
static bool dropPlus(std::string_view& text) {
    if (text.empty() || text.front() != '+') return true;
    text.remove_prefix(1);
    // Looking at the next character refuses "+-5" and "+inf", which from_chars would accept once
    // the plus is gone.
    return !text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
}

std::optional<double> parseNumber(std::string_view text) {
    if (!dropPlus(text) || text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so end must be the end of the
    // text: "12px" is refused. It also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(std::string_view text) {
    if (!dropPlus(text) || text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string describe(const Value& value) {
    switch (value.type()) {
    case Value::Type::Null:
        return "(null)";
    case Value::Type::Bool:
        return *value.asBool() ? "1" : "0";
    case Value::Type::Integer:
        return std::to_string(*value.asInt());
    case Value::Type::Double:
        return numberText(*value.asDouble());
    case Value::Type::String:
        return *value.asString();
    case Value::Type::Date: {
        // floor, not truncation, puts times before 1970 in the right second: -0.5 becomes -1,
        // shown as 1969-12-31 23:59:59 +0000.
        double t = std::floor(value.asDate()->timeIntervalSince1970());
        // Written as a negated test so that NaN fails it too; the bound also keeps the cast to
        // time_t and the year within range.
        if (!(std::fabs(t) < 1e15)) return "(invalid date)";
        time_t secs = static_cast<time_t>(t);
        std::tm tm{};
        ::gmtime_r(&secs, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
        return buf;
    }
    case Value::Type::Object:
        return "(object)";
    case Value::Type::Array:
    case Value::Type::Dictionary:
        return Json::serialize(value);
    }
    return {};
}

} // namespace core
