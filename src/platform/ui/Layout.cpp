/*
 * Builds a tree of live UI objects from an indented text description. The text is first parsed
 * into nodes, outlets and actions, before an object is made. A loader then makes each node's
 * object by its registered class name and hands it a coder, through which the object can take its
 * geometry, statements and children, so construction recurses down the tree. Outlets and actions
 * are wired once the roots are built, because they refer to objects by id, and awakeFromNib runs
 * last. Syntax errors travel as ParseError exceptions, later ones as the first message kept in the
 * loader; both end in Result::error with source name and line.
 */
#include "ui/Layout.h"

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/KeyValue.h"
#include "ui/Reflection.h"
#include "ui/Resources.h"
#include "ui/View.h"

#include "core/Console.h"
#include "core/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ui {

// ---- parsed form ----

struct LayoutValue {
    // The kind decides which fields count: Number uses number, Call uses text and args, Nil needs
    // neither, and the rest use text alone.
    enum class Kind { Number, String, Ident, Hex, Call, Nil } kind = Kind::Nil;
    double number = 0;
    std::string text; // string contents, identifier, hex digits or function name
    // Call arguments are values themselves, so calls nest: pattern(image("a")) is a Call holding a
    // Call holding a String.
    std::vector<LayoutValue> args;
};

// One line below an object: either a property assignment (key = values) or a method call (selector
// followed by its arguments). The values stay untyped here, since the target type is known only
// once the object exists.
struct LayoutStatement {
    int line = 0;
    std::string key; // key path or selector
    bool isCall = false;
    std::vector<LayoutValue> values;
};

struct LayoutNode {
    int line = 0;
    std::string cls;
    std::string id;
    // Unset means the object line gave no frame, and applyGeometry then leaves the view's own
    // frame alone. The mask works the same way, so an explicit empty "resize=" (mask 0) differs
    // from leaving it out.
    std::optional<Rect> frame;
    std::optional<unsigned> mask;
    std::vector<LayoutStatement> statements;
    // Children are held by pointer so that a node keeps its address while these vectors grow;
    // parseFile keeps raw pointers to the open nodes on its stack.
    std::vector<std::unique_ptr<LayoutNode>> children;
};

namespace {

// Sets property of the object targetId to the object sourceId. Ids stay as text until the loader
// looks them up, so an outlet line may stand before the objects it names.
struct OutletDecl {
    int line;
    std::string targetId, property, sourceId;
};

struct ActionDecl {
    int line;
    // The event is empty when the line names none. That is required for a gesture recogniser and
    // an error for a control.
    std::string sourceId, event, targetId, selector;
};

struct LayoutFile {
    std::string ownerClass;
    std::vector<std::unique_ptr<LayoutNode>> roots;
    std::vector<OutletDecl> outlets;
    std::vector<ActionDecl> actions;
};

// Thrown by value from the parsing functions and caught in Layout::parse, which adds the source
// name.
struct ParseError {
    int line;
    std::string message;
};

// Strips blanks, tabs and carriage returns, so text with CRLF line ends parses like text with LF.
// Text made only of these gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// ---- value expressions ----

class ValueParser {
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the parser.
    ValueParser(const std::string& text, int line)
        : _s(text)
        , _line(line) {}

    // Reads the whole text as values separated by commas. Empty text gives an empty list, which
    // lets a call stand without arguments. A trailing comma is an error, because value() is asked
    // for one more and finds the end.
    std::vector<LayoutValue> list() {
        std::vector<LayoutValue> out;
        skip();
        if (_i >= _s.size()) return out;
        while (true) {
            out.push_back(value());
            skip();
            if (_i >= _s.size()) break;
            if (_s[_i] != ',') throw ParseError{_line, "expected ',' in \"" + _s + "\""};
            ++_i;
        }
        return out;
    }

private:
    void skip() {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t'))
            ++_i;
    }

    // Reads one value, choosing its kind by the first character, and leaves _i just behind it. The
    // caller checks what follows, so commas and brackets are handled in list() and in the call
    // branch below.
    LayoutValue value() {
        skip();
        if (_i >= _s.size()) throw ParseError{_line, "missing value"};
        char c = _s[_i];
        LayoutValue v;
        if (c == '"') {
            v.kind = LayoutValue::Kind::String;
            ++_i;
            while (true) {
                if (_i >= _s.size()) throw ParseError{_line, "unterminated text"};
                char ch = _s[_i++];
                if (ch == '"') break;
                // After a backslash, n and t become newline and tab, and other characters stand
                // for themselves, which is how a quote or a backslash gets into a text. A
                // backslash at the very end is kept, and the next round then reports the missing
                // quote.
                if (ch == '\\' && _i < _s.size()) {
                    char e = _s[_i++];
                    v.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    v.text += ch;
                }
            }
            return v;
        }
        if (c == '#') {
            ++_i;
            size_t start = _i;
            // The cast matters: passing a negative char, such as a UTF-8 byte where char is
            // signed, to the ctype functions is undefined.
            while (_i < _s.size() && std::isxdigit(static_cast<unsigned char>(_s[_i])))
                ++_i;
            v.kind = LayoutValue::Kind::Hex;
            v.text = _s.substr(start, _i - start);
            if (v.text.size() != 6 && v.text.size() != 8)
                throw ParseError{_line, "colour needs 6 or 8 hex digits"};
            return v;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            size_t start = _i;
            ++_i;
            while (_i < _s.size() && (std::isdigit(static_cast<unsigned char>(_s[_i])) || _s[_i] == '.' ||
                                      _s[_i] == 'e' || _s[_i] == 'E'))
                ++_i;
            std::string num = _s.substr(start, _i - start);
            char* end = nullptr;
            v.number = std::strtod(num.c_str(), &end);
            // The scan above is looser than a number's grammar, so strtod has the last word: it
            // must use up the whole piece. "1.2.3" stops at the second point and "-" converts
            // nothing; both leave *end non-zero and are refused.
            if (!end || *end) throw ParseError{_line, "bad number \"" + num + "\""};
            v.kind = LayoutValue::Kind::Number;
            return v;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = _i;
            while (_i < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_'))
                ++_i;
            v.text = _s.substr(start, _i - start);
            skip();
            // Blanks are allowed between the name and its bracket. An opening bracket makes a Call
            // of the name whatever it is, so nil is special only when it stands alone.
            if (_i < _s.size() && _s[_i] == '(') {
                ++_i;
                v.kind = LayoutValue::Kind::Call;
                skip();
                if (_i < _s.size() && _s[_i] == ')') {
                    ++_i;
                    return v;
                }
                while (true) {
                    v.args.push_back(value());
                    skip();
                    if (_i >= _s.size()) throw ParseError{_line, "missing ')'"};
                    if (_s[_i] == ')') {
                        ++_i;
                        break;
                    }
                    if (_s[_i] != ',') throw ParseError{_line, "expected ',' or ')'"};
                    ++_i;
                }
                return v;
            }
            v.kind = v.text == "nil" ? LayoutValue::Kind::Nil : LayoutValue::Kind::Ident;
            return v;
        }
        throw ParseError{_line, std::string("unexpected '") + c + "'"};
    }

    const std::string& _s;
    int _line;
    size_t _i = 0;
};

// ---- file structure ----

unsigned parseResize(const std::string& flags, int line) {
    unsigned m = 0;
    for (char c : flags) {
        switch (c) {
        case 'L':
            m |= Autoresizing::FlexibleLeftMargin;
            break;
        case 'R':
            m |= Autoresizing::FlexibleRightMargin;
            break;
        case 'T':
            m |= Autoresizing::FlexibleTopMargin;
            break;
        case 'B':
            m |= Autoresizing::FlexibleBottomMargin;
            break;
        case 'W':
            m |= Autoresizing::FlexibleWidth;
            break;
        case 'H':
            m |= Autoresizing::FlexibleHeight;
            break;
        default:
            throw ParseError{line, std::string("unknown resize flag '") + c + "' (use L R T B W H)"};
        }
    }
    return m;
}

Rect parseFrame(const std::string& text, int line) {
    // The text comes from a single word of the object line, so a frame must be written without
    // blanks. "frame=0, 0,10,10" reaches this point as "0," and fails with a missing value.
    auto values = ValueParser(text, line).list();
    if (values.size() != 4) throw ParseError{line, "frame needs four numbers"};
    double n[4];
    for (int i = 0; i < 4; ++i) {
        if (values[i].kind != LayoutValue::Kind::Number) throw ParseError{line, "frame needs four numbers"};
        n[i] = values[i].number;
    }
    return {n[0], n[1], n[2], n[3]};
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Parses line by line into nodes nested by indentation, plus the keyword lines. It touches neither
// the class registry nor an object, so unknown classes, ids and properties surface only in the
// loader.
LayoutFile parseFile(const std::string& text) {
    LayoutFile file;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    std::vector<std::pair<int, LayoutNode*>> stack; // indent, node
    while (std::getline(in, raw)) {
        ++lineNo;
        // Refuses a tab only within the leading white space of a line that has content. Depth is
        // counted in blanks, so a tab would make it ambiguous; tabs later in the line separate
        // words like blanks do.
        if (raw.find('\t') != std::string::npos && trim(raw).size() && raw.find_first_not_of(" \t") > 0 &&
            raw.substr(0, raw.find_first_not_of(" \t")).find('\t') != std::string::npos)
            throw ParseError{lineNo, "indent with blanks, not tabs"};
        std::string line = trim(raw);
        // White space other than blanks and tabs (a form feed, say) also makes a blank line.
        if (line.empty() || line[0] == '#' || words(line).empty()) continue;
        // A lower-case letter in the first column marks a keyword, so a root object needs a class
        // name that starts otherwise. An indented lower-case word is read as a property, a call or
        // an object.
        int indent = static_cast<int>(raw.find_first_not_of(' '));
        bool keyword = indent == 0 && std::islower(static_cast<unsigned char>(line[0]));
        if (keyword) {
            auto w = words(line);
            if (w[0] == "owner") {
                if (w.size() != 2) throw ParseError{lineNo, "owner needs one class name"};
                file.ownerClass = w[1];
            } else if (w[0] == "outlet") {
                // outlet <id>.<property> = <id>
                if (w.size() != 4 || w[2] != "=") throw ParseError{lineNo, "outlet <id>.<property> = <id>"};
                auto dot = w[1].find('.');
                if (dot == std::string::npos) throw ParseError{lineNo, "outlet target needs <id>.<property>"};
                file.outlets.push_back({lineNo, w[1].substr(0, dot), w[1].substr(dot + 1), w[3]});
            } else if (w[0] == "action") {
                // action <id> [<event>] -> <id>.<selector>
                auto arrow = std::find(w.begin(), w.end(), "->");
                // The arrow must be the last word but one. "action ok touchUpInside -> owner.done"
                // has five words and the event in w[2]; the form with four words has no event.
                if (arrow == w.end() || arrow + 2 != w.end() || w.size() < 4 || w.size() > 5)
                    throw ParseError{lineNo, "action <id> [<event>] -> <id>.<selector>"};
                std::string event = w.size() == 5 ? w[2] : "";
                const std::string& t = *(arrow + 1);
                // Splits at the first dot only, so an id cannot contain a dot while the part
                // behind it may.
                auto dot = t.find('.');
                if (dot == std::string::npos) throw ParseError{lineNo, "action target needs <id>.<selector>"};
                file.actions.push_back({lineNo, w[1], event, t.substr(0, dot), t.substr(dot + 1)});
            } else {
                throw ParseError{lineNo, "unknown keyword \"" + w[0] + "\""};
            }
            continue;
        }
        // Closes the objects that are not shallower than this line, so the one left on top is the
        // parent. With View at 0 and Button at 4, a line at 8 belongs to Button, while a line at 4
        // closes Button and belongs to View. Siblings need only be deeper than the parent and not
        // deeper than each other.
        while (!stack.empty() && stack.back().first >= indent)
            stack.pop_back();
        auto w = words(line);
        // A colon in the first word makes the line a call. Only that word is examined, so colons
        // inside a text value do no harm.
        bool isCall = w[0].find(':') != std::string::npos;
        // The equals sign must begin the second word: "alpha = 1" and "alpha =1" are properties,
        // while "alpha=1" is a single word and is not. This also keeps "View frame=0,0,10,10" an
        // object, as its second word starts with f.
        bool isProperty = !isCall && line.find('=') != std::string::npos && w.size() >= 2 && w[1][0] == '=';
        if (isCall || isProperty) {
            if (stack.empty()) throw ParseError{lineNo, "property outside an object"};
            LayoutStatement st;
            st.line = lineNo;
            st.isCall = isCall;
            st.key = w[0];
            // The values are cut from the line itself and not joined from the words, because
            // splitting would lose runs of blanks inside quoted text.
            std::string rest = trim(line.substr(line.find(w[0]) + w[0].size()));
            if (isProperty) rest = trim(rest.substr(1));
            st.values = ValueParser(rest, lineNo).list();
            if (isProperty && st.values.empty()) throw ParseError{lineNo, "missing value for " + st.key};
            stack.back().second->statements.push_back(std::move(st));
            continue;
        }
        // An object: Class [#id] [frame=x,y,w,h] [resize=flags]
        auto node = std::make_unique<LayoutNode>();
        node->line = lineNo;
        node->cls = w[0];
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string& a = w[i];
            if (a[0] == '#')
                node->id = a.substr(1);
            else if (a.rfind("frame=", 0) == 0)
                node->frame = parseFrame(a.substr(6), lineNo);
            else if (a.rfind("resize=", 0) == 0)
                node->mask = parseResize(a.substr(7), lineNo);
            else
                throw ParseError{lineNo, "unexpected \"" + a +
                                             "\" (object lines: Class #id frame=x,y,w,h resize=WH)"};
        }
        // Taken before the move, which leaves node null. The node itself does not move in memory,
        // so the pointer stays good for the stack.
        LayoutNode* raw = node.get();
        if (stack.empty())
            file.roots.push_back(std::move(node));
        else
            stack.back().second->children.push_back(std::move(node));
        // Only objects go on the stack. A statement never becomes a parent, so a line indented
        // below a statement still belongs to the object above.
        stack.emplace_back(indent, raw);
    }
    return file;
}

// ---- values to variants ----

bool toNumber(const LayoutValue& v, double& out) {
    if (v.kind != LayoutValue::Kind::Number) return false;
    out = v.number;
    return true;
}

// There are three outcomes: a Variant with the image, an empty Variant when no image has that name
// (logged, not an error), and nullopt with err set when the value is malformed.
std::optional<Variant> imageValue(const LayoutValue& v, std::string& err) {
    std::string name;
    std::vector<double> nums;
    if (v.kind == LayoutValue::Kind::String)
        name = v.text;
    else if (v.kind == LayoutValue::Kind::Call && (v.text == "image" || v.text == "stretchable") &&
             !v.args.empty() && v.args[0].kind == LayoutValue::Kind::String) {
        name = v.args[0].text;
        for (size_t i = 1; i < v.args.size(); ++i) {
            double d;
            if (!toNumber(v.args[i], d)) {
                err = "image caps must be numbers";
                return std::nullopt;
            }
            nums.push_back(d);
        }
    } else {
        err = "expected an image: \"name\", image(\"name\"[, top, left, bottom, right]) or "
              "stretchable(\"name\", left, top)";
        return std::nullopt;
    }
    auto img = Image::named(name);
    if (!img) {
        // Art may arrive later than the layout; the view then shows no image.
        Layout::logError("image \"" + name + "\" not found");
        return Variant();
    }
    if (v.kind == LayoutValue::Kind::Call && v.text == "stretchable") {
        if (nums.size() != 2) {
            err = "stretchable(\"name\", left, top)";
            return std::nullopt;
        }
        return Variant(img->stretchableWithCaps(static_cast<int>(nums[0]), static_cast<int>(nums[1])));
    }
    // A plain image takes either no caps or all four, in the order top, left, bottom, right. The
    // count is tested after the lookup, since the result is made from the image found.
    if (nums.size() == 4) return Variant(img->resizableWithCapInsets({nums[0], nums[1], nums[2], nums[3]}));
    if (!nums.empty()) {
        err = "image(\"name\", top, left, bottom, right)";
        return std::nullopt;
    }
    return Variant(img);
}

// Returns nullopt with err set when no form fits. A form with the wrong number of arguments falls
// through to the common message at the end.
std::optional<Variant> colorValue(const LayoutValue& v, std::string& err) {
    if (v.kind == LayoutValue::Kind::Hex) {
        Color c;
        if (Color::parseHex(v.text, c)) return Variant(c);
    }
    if (v.kind == LayoutValue::Kind::Ident) {
        if (v.text == "clear") return Variant(Color::clearColor());
        if (v.text == "black") return Variant(Color::blackColor());
        if (v.text == "white") return Variant(Color::whiteColor());
    }
    if (v.kind == LayoutValue::Kind::Call) {
        std::vector<double> n;
        for (auto& a : v.args) {
            double d;
            if (toNumber(a, d)) n.push_back(d);
        }
        // Only numeric arguments were collected, so comparing both counts catches the others:
        // rgb(10, "x", 30) has three arguments but two numbers and is refused.
        if (v.text == "rgb" && n.size() == 3 && v.args.size() == 3)
            return Variant(Color::rgb255(n[0], n[1], n[2]));
        if (v.text == "rgba" && n.size() == 4 && v.args.size() == 4)
            return Variant(Color::rgb255(n[0], n[1], n[2], n[3]));
        if (v.text == "white" && n.size() == 2 && v.args.size() == 2)
            return Variant(Color::white(n[0], n[1]));
        if (v.text == "pattern" && v.args.size() == 1) {
            auto img = imageValue(v.args[0], err);
            if (!img) return std::nullopt;
            // An image that was not found came back as an empty Variant, not as an error, and the
            // colour becomes empty in the same way.
            if (img->asImage()) return Variant(Color::pattern(img->asImage()));
            return Variant();
        }
    }
    err = "expected a colour: #RRGGBB, #RRGGBBAA, rgb(r, g, b), rgba(r, g, b, a), white(w, a), clear, "
          "pattern(\"image\")";
    return std::nullopt;
}

// Turns parsed values into a Variant of the type that the property or argument declares. Returns
// nullopt with err set on failure; a lone nil gives an empty Variant for every type, before the
// type is looked at.
std::optional<Variant> convertValues(const std::vector<LayoutValue>& vals, const TypeInfo& t,
                                     std::string& err) {
    if (vals.size() == 1 && vals[0].kind == LayoutValue::Kind::Nil) return Variant();
    auto numbers = [&](size_t count, std::vector<double>& out) {
        if (vals.size() != count) return false;
        for (auto& v : vals) {
            double d;
            if (!toNumber(v, d)) return false;
            out.push_back(d);
        }
        return true;
    };
    std::vector<double> n;
    // These types spread over several values without a wrapper: "frame = 10, 20, 100, 40" becomes
    // Rect(10, 20, 100, 40). The types handled further down take exactly one value.
    switch (t.type) {
    case ValueType::Rect:
        if (numbers(4, n)) return Variant(Rect(n[0], n[1], n[2], n[3]));
        err = "expected four numbers (x, y, width, height)";
        return std::nullopt;
    case ValueType::EdgeInsets:
        if (numbers(4, n)) return Variant(EdgeInsets(n[0], n[1], n[2], n[3]));
        err = "expected four numbers (top, left, bottom, right)";
        return std::nullopt;
    case ValueType::Point:
        if (numbers(2, n)) return Variant(Point(n[0], n[1]));
        err = "expected two numbers (x, y)";
        return std::nullopt;
    case ValueType::Size:
        if (numbers(2, n)) return Variant(Size(n[0], n[1]));
        err = "expected two numbers (width, height)";
        return std::nullopt;
    default:
        break;
    }
    if (vals.size() != 1) {
        err = "expected one value";
        return std::nullopt;
    }
    const LayoutValue& v = vals[0];
    switch (t.type) {
    case ValueType::Int:
    case ValueType::Unsigned:
    case ValueType::Int64:
    case ValueType::UInt64:
        if (v.kind == LayoutValue::Kind::Number) {
            // Whole numbers pass however they are written, so 3.0 is accepted as 3. For 3.5 the
            // break leads to the general message at the end.
            if (v.number != std::floor(v.number)) break;
            // Beyond 64 bits the conversion itself would be undefined.
            if (!(v.number >= -9223372036854775808.0 && v.number < 9223372036854775808.0)) {
                err = "number out of range";
                return std::nullopt;
            }
            // The upper bound tested above is 2^63 and is excluded, because the largest int64_t
            // has no exact double. A number such as 1e999 parses as infinity, equals its own floor
            // and is stopped by that range test. Unsigned types take this path too and are passed
            // on as int64_t.
            return Variant(static_cast<int64_t>(v.number));
        }
        if (v.kind == LayoutValue::Kind::Ident) {
            if (auto e = enumValue(t.enums, v.text)) return Variant(*e);
            err = "unknown name \"" + v.text + "\"";
            if (t.enums) {
                err += " (one of:";
                for (auto& [name, val] : *t.enums)
                    err += " " + name;
                err += ")";
            }
            return std::nullopt;
        }
        break;
    case ValueType::Float:
    case ValueType::Double:
        if (v.kind == LayoutValue::Kind::Number) return Variant(v.number);
        break;
    case ValueType::Bool:
        if (v.kind == LayoutValue::Kind::Ident) {
            if (v.text == "yes" || v.text == "true") return Variant(true);
            if (v.text == "no" || v.text == "false") return Variant(false);
        }
        if (v.kind == LayoutValue::Kind::Number) return Variant(v.number != 0);
        break;
    case ValueType::Text:
        if (v.kind == LayoutValue::Kind::String) return Variant(v.text);
        break;
    case ValueType::Color:
        return colorValue(v, err);
    case ValueType::Image:
        return imageValue(v, err);
    case ValueType::Font:
        if (v.kind == LayoutValue::Kind::Call) {
            double size;
            if (v.text == "font" && v.args.size() == 2 && v.args[0].kind == LayoutValue::Kind::String &&
                toNumber(v.args[1], size))
                return Variant(Font::named(v.args[0].text, size));
            if (v.text == "system" && v.args.size() == 1 && toNumber(v.args[0], size))
                return Variant(Font::systemFont(size));
            if (v.text == "boldSystem" && v.args.size() == 1 && toNumber(v.args[0], size))
                return Variant(Font::boldSystemFont(size));
        }
        err = "expected a font: font(\"Name\", size), system(size) or boldSystem(size)";
        return std::nullopt;
    case ValueType::Transform:
        if (v.kind == LayoutValue::Kind::Ident && v.text == "identity") return Variant(Transform());
        if (v.kind == LayoutValue::Kind::Call) {
            std::vector<double> a;
            for (auto& x : v.args) {
                double d;
                if (toNumber(x, d)) a.push_back(d);
            }
            if (v.text == "scale" && a.size() == 2) return Variant(Transform::scale(a[0], a[1]));
            // Layouts give angles in degrees and the transform gets radians: 90 * pi / 180 is
            // about 1.571.
            if (v.text == "rotate" && a.size() == 1) return Variant(Transform::rotation(a[0] * M_PI / 180));
            if (v.text == "translate" && (a.size() == 2 || a.size() == 3))
                return Variant(Transform::translation(a[0], a[1], a.size() == 3 ? a[2] : 0));
        }
        err = "expected identity, scale(sx, sy), rotate(degrees) or translate(x, y[, z])";
        return std::nullopt;
    case ValueType::Any:
        // With no declared type, the value's own form decides: numbers, texts and hex colours are
        // taken, while bare names and calls are refused for want of a type to read them by.
        if (v.kind == LayoutValue::Kind::Number) return Variant(v.number);
        if (v.kind == LayoutValue::Kind::String) return Variant(v.text);
        if (v.kind == LayoutValue::Kind::Hex) return colorValue(v, err);
        break;
    default:
        break;
    }
    err = std::string("cannot use this value for a ") + typeName(t.type);
    return std::nullopt;
}

unsigned controlEvent(const std::string& name) {
    static const std::map<std::string, unsigned> events = {
        {"touchDown", ControlEvent::TouchDown},
        {"touchDownRepeat", ControlEvent::TouchDownRepeat},
        {"touchDragInside", ControlEvent::TouchDragInside},
        {"touchDragOutside", ControlEvent::TouchDragOutside},
        {"touchDragEnter", ControlEvent::TouchDragEnter},
        {"touchDragExit", ControlEvent::TouchDragExit},
        {"touchUpInside", ControlEvent::TouchUpInside},
        {"touchUpOutside", ControlEvent::TouchUpOutside},
        {"touchCancel", ControlEvent::TouchCancel},
        {"valueChanged", ControlEvent::ValueChanged},
        {"editingDidBegin", ControlEvent::EditingDidBegin},
        {"editingChanged", ControlEvent::EditingChanged},
        {"editingDidEnd", ControlEvent::EditingDidEnd},
        {"editingDidEndOnExit", ControlEvent::EditingDidEndOnExit},
    };
    auto it = events.find(name);
    // Zero stands for an unknown name. An empty name is not in the table either, so an action on a
    // control must state its event.
    return it == events.end() ? 0 : it->second;
}

} // namespace

// ---- loader ----

class LayoutLoader {
public:
    LayoutLoader(std::string source, std::shared_ptr<Object> owner)
        : _source(std::move(source))
        , _owner(std::move(owner)) {}

    // Keeps only the first error, as later ones are often its consequences. The message doubles as
    // the failed flag, which the other steps test before they go on.
    void fail(int line, const std::string& message) {
        if (_error.empty()) _error = _source + ":" + std::to_string(line) + ": " + message;
    }
    bool failed() const { return !_error.empty(); }
    const std::string& error() const { return _error; }

    // Makes the object for a node and lets it initialise itself through a coder. When that asks
    // for children, the coder calls back into this method, so a whole subtree may exist on return.
    // Returns null once something has failed, even if this object was made.
    std::shared_ptr<Object> instantiate(const LayoutNode& node) {
        if (failed()) return nullptr;
        const ClassInfo* cls = ClassRegistry::shared().find(node.cls);
        if (!cls) {
            fail(node.line, "unknown class \"" + node.cls + "\"");
            return nullptr;
        }
        auto obj = cls->instantiate();
        if (!obj) {
            fail(node.line, "class \"" + node.cls + "\" cannot be made from a layout");
            return nullptr;
        }
        if (!node.id.empty()) {
            // Ids are unique across the whole layout, not per parent. "owner" is reserved, because
            // lookup() resolves it to the owner object.
            if (node.id == "owner" || _ids.count(node.id)) {
                fail(node.line, "id \"" + node.id + "\" used twice");
                return nullptr;
            }
            _ids[node.id] = obj;
        }
        // Recorded before initWithCoder runs, so parents come before their children; awakeFromNib
        // follows this order.
        _created.push_back(obj);
        LayoutCoder coder(*this, node);
        _currentLine = node.line;
        obj->initWithCoder(coder);
        return failed() ? nullptr : obj;
    }

    // Runs a node's statements in the order written, so a later one sees the effect of those
    // before it. It stops at the first failure and undoes nothing.
    void applyStatements(Object& obj, const LayoutNode& node) {
        for (auto& st : node.statements) {
            if (failed()) return;
            std::string err;
            if (!st.isCall) {
                ResolvedKeyPath r;
                // The path is resolved first only to learn the property's type, which the
                // conversion needs. The value is then set through the same key path.
                if (auto res = resolveKeyPath(obj, st.key, r); !res) {
                    fail(st.line, res.message);
                    return;
                }
                if (r.property->isReadOnly()) {
                    fail(st.line, "\"" + st.key + "\" is read-only");
                    return;
                }
                auto v = convertValues(st.values, r.property->type, err);
                if (!v) {
                    fail(st.line, st.key + ": " + err);
                    return;
                }
                if (auto res = setValueForKeyPath(obj, st.key, *v); !res) fail(st.line, res.message);
                continue;
            }
            const MethodInfo* m = obj.classInfo().findMethod(st.key);
            if (!m) {
                fail(st.line, obj.className() + " has no method \"" + st.key + "\"");
                return;
            }
            if (st.values.size() != m->argumentCount()) {
                fail(st.line, st.key + " takes " + std::to_string(m->argumentCount()) + " arguments, got " +
                                  std::to_string(st.values.size()));
                return;
            }
            std::vector<Variant> args;
            for (size_t i = 0; i < st.values.size(); ++i) {
                // Each argument is converted by itself as a list of one value, so commas in a call
                // separate arguments and never the parts of one.
                auto v = convertValues({st.values[i]}, m->arguments[i], err);
                if (!v) {
                    fail(st.line, st.key + " argument " + std::to_string(i + 1) + ": " + err);
                    return;
                }
                args.push_back(*v);
            }
            if (auto res = invokeSelector(obj, st.key, args); !res) fail(st.line, res.message);
        }
    }

    // Finds the object behind an id for outlets and actions. It records the error itself, so
    // callers only need to stop on null.
    std::shared_ptr<Object> lookup(const std::string& id, int line) {
        if (id == "owner") {
            if (!_owner) fail(line, "the layout has no owner");
            return _owner;
        }
        auto it = _ids.find(id);
        if (it == _ids.end()) {
            fail(line, "unknown id \"" + id + "\"");
            return nullptr;
        }
        return it->second;
    }

    // The order matters: the owner is settled first, then the roots are built, then outlets and
    // actions are connected, since these look up ids that exist only after building.
    Layout::Result run(const LayoutFile& file) {
        Layout::Result result;
        if (!file.ownerClass.empty()) {
            const ClassInfo* oc = ClassRegistry::shared().find(file.ownerClass);
            if (!oc)
                fail(0, "unknown owner class \"" + file.ownerClass + "\"");
            else if (_owner && !_owner->isKindOfClass(*oc))
                fail(0, "owner is a " + _owner->className() + ", the layout wants a " + file.ownerClass);
            else if (!_owner) {
                // With no owner passed in, one is made from the declared class, so that a layout
                // whose outlets name the owner can be loaded by itself, as verifyAll does. Without
                // a declared class there is no owner, and using its id is an error.
                _owner = ClassRegistry::shared().create(file.ownerClass);
                if (!_owner) fail(0, "cannot make an owner of class \"" + file.ownerClass + "\"");
            }
        }
        for (auto& root : file.roots) {
            if (failed()) break;
            auto obj = instantiate(*root);
            if (obj) result.topLevelObjects.push_back(obj);
        }
        for (auto& o : file.outlets) {
            if (failed()) break;
            auto target = lookup(o.targetId, o.line);
            auto source = lookup(o.sourceId, o.line);
            if (!target || !source) break;
            const PropertyInfo* p = target->classInfo().findProperty(o.property);
            // An outlet must be a writable property that holds an object. A number or text
            // property is refused here, before a value is set.
            if (!p || p->type.type != ValueType::Object || p->isReadOnly()) {
                fail(o.line, target->className() + " has no outlet \"" + o.property + "\"");
                break;
            }
            if (auto res = setValueForKeyPath(*target, o.property, Variant(source)); !res)
                fail(o.line, res.message);
        }
        for (auto& a : file.actions) {
            if (failed()) break;
            auto source = lookup(a.sourceId, a.line);
            auto target = lookup(a.targetId, a.line);
            if (!source || !target) break;
            const MethodInfo* m = target->classInfo().findMethod(a.selector);
            // An action method may take no argument or one.
            if (!m || m->argumentCount() > 1) {
                fail(a.line, target->className() + " has no action method \"" + a.selector + "\"");
                break;
            }
            // Only controls and gesture recognisers can be the source of an action. A control
            // needs an event name from the table, and a recogniser must have none.
            if (auto control = std::dynamic_pointer_cast<Control>(source)) {
                unsigned ev = controlEvent(a.event);
                if (!ev) {
                    fail(a.line, "unknown control event \"" + a.event + "\"");
                    break;
                }
                control->addTarget(target, a.selector, ev);
            } else if (auto gesture = std::dynamic_pointer_cast<GestureRecognizer>(source)) {
                if (!a.event.empty()) {
                    fail(a.line, "gesture recognisers take no event name");
                    break;
                }
                gesture->addTarget(target, a.selector);
            } else {
                fail(a.line, "\"" + a.sourceId + "\" (" + source->className() + ") sends no actions");
                break;
            }
        }
        if (failed()) {
            // A failed load hands out no objects, and awakeFromNib is not called. Outlets already
            // set on an owner that the caller passed in stay set.
            result.topLevelObjects.clear();
            result.error = _error;
            return result;
        }
        // Runs after the wiring, so an object can use its outlets here, and parents wake before
        // their children. The owner was not made from a node and is not in this list.
        for (auto& o : std::vector(_created))
            o->awakeFromNib();
        result.objectsById = _ids;
        return result;
    }

    std::string _source;
    std::shared_ptr<Object> _owner;
    std::map<std::string, std::shared_ptr<Object>> _ids;
    std::vector<std::shared_ptr<Object>> _created;
    std::string _error;
    int _currentLine = 0;
};

// ---- coder ----

LayoutCoder::LayoutCoder(LayoutLoader& loader, const LayoutNode& node)
    : _loader(loader)
    , _node(node) {}
const std::string& LayoutCoder::className() const {
    return _node.cls;
}
const std::string& LayoutCoder::objectId() const {
    return _node.id;
}
std::optional<Rect> LayoutCoder::frame() const {
    return _node.frame;
}
std::optional<unsigned> LayoutCoder::autoresizingMask() const {
    return _node.mask;
}

// Applies only what the object line states; a view without frame= or resize= keeps the values it
// already has.
void LayoutCoder::applyGeometry(View& view) {
    if (_node.frame) view.setFrame(*_node.frame);
    if (_node.mask) view.setAutoresizingMask(*_node.mask);
}

void LayoutCoder::applyProperties(Object& object) {
    _loader.applyStatements(object, _node);
}

// Builds the children in file order and attaches each by its kind: views as subviews, gesture
// recognisers to the view itself. A child is fully built, with its own subtree, before it is
// attached.
void LayoutCoder::decodeChildren(View& view) {
    for (size_t i = 0; i < _node.children.size(); ++i) {
        if (failed()) return;
        auto obj = decodeChild(i);
        if (!obj) return;
        if (auto v = std::dynamic_pointer_cast<View>(obj))
            view.addSubview(v);
        else if (auto g = std::dynamic_pointer_cast<GestureRecognizer>(obj))
            view.addGestureRecognizer(g);
        else
            _loader.fail(_node.children[i]->line, "a " + obj->className() + " cannot be the child of a view");
    }
}

size_t LayoutCoder::childCount() const {
    return _node.children.size();
}

// Makes a new object on each call, so ask for each index only once: a second call for a child with
// an id fails because that id is already taken. Returns null for an index past the end without
// recording an error.
std::shared_ptr<Object> LayoutCoder::decodeChild(size_t index) {
    if (index >= _node.children.size()) return nullptr;
    return _loader.instantiate(*_node.children[index]);
}

void LayoutCoder::fail(const std::string& message) {
    _loader.fail(_node.line, message);
}
bool LayoutCoder::failed() const {
    return _loader.failed();
}

// ---- Layout ----

void Layout::logError(const std::string& message) {
    core::Console::error(core::format("ui: %s", message.c_str()));
}

Layout::Result Layout::parse(const std::string& text, const std::shared_ptr<Object>& owner,
                             const std::string& sourceName) {
    LayoutFile file;
    try {
        file = parseFile(text);
    } catch (const ParseError& e) {
        Result r;
        r.error = sourceName + ":" + std::to_string(e.line) + ": " + e.message;
        return r;
    }
    LayoutLoader loader(sourceName, owner);
    return loader.run(file);
}

Layout::Result Layout::loadFile(const std::string& path, const std::shared_ptr<Object>& owner) {
    std::ifstream in(path);
    if (!in) {
        Result r;
        r.error = "cannot read layout " + path;
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Only the file name goes into error messages, not the directory.
    return parse(ss.str(), owner, std::filesystem::path(path).filename().string());
}

Layout::Result Layout::load(const std::string& name, const std::shared_ptr<Object>& owner) {
    auto path = Resources::path("layouts", name, "layout");
    if (!path) {
        Result r;
        r.error = "no layout named \"" + name + "\"";
        return r;
    }
    return loadFile(*path, owner);
}

std::vector<std::string> Layout::availableLayouts() {
    std::vector<std::string> names;
    for (auto& base : Resources::searchPaths()) {
        std::error_code ec;
        // With the error code, opening a missing layouts directory gives an empty range instead of
        // an exception, so search paths without one are passed over.
        for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(base) / "layouts", ec)) {
            if (e.path().extension() == ".layout") names.push_back(e.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    // The same name can occur under several search paths. unique removes only neighbouring
    // repeats, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Loads every layout for real, without an owner, and returns one message for each that fails or
// yields no top-level object; an empty result means all loaded. Objects are made and awakened on
// the way, so their initialisation code runs.
std::vector<std::string> Layout::verifyAll() {
    std::vector<std::string> failures;
    for (auto& name : availableLayouts()) {
        auto r = load(name);
        if (!r)
            failures.push_back(r.error);
        else if (r.topLevelObjects.empty())
            failures.push_back(name + ": no top-level object");
    }
    return failures;
}

} // namespace ui
