/*
 * Parses a text by recursive descent into a tree of values that own their strings. Parse is the
 * only way in: it makes a reader, skips blanks, reads one value and insists that nothing but
 * blanks follows. The reading methods share one position; each starts at the first byte of its
 * construct and leaves the position just behind it. Blanks are skipped by the callers, between
 * tokens, and every syntax error goes through Fail, which throws.
 */
#pragma once
// A small, strict JSON5 reader for tests: comments, unquoted keys, single- or
// double-quoted strings, trailing commas, hexadecimal numbers, leading or
// trailing decimal points, explicit plus signs, Infinity and NaN. Anything
// else is rejected with std::runtime_error naming the byte offset.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace TestSupport {

// The kind tells which of the other fields holds the value; the rest keep their defaults. Members
// stay in source order, and a repeated key is stored again, in which case the lookup by name finds
// the first.
struct Json5Value
{
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json5Value> items;
    std::vector<std::pair<std::string, Json5Value>> members;

    // The member named key; throws when there is none.
    const Json5Value& operator[](std::string_view key) const
    {
        for (const auto& [name, value] : members)
            if (name == key)
                return value;
        throw std::out_of_range("no member " + std::string(key));
    }
};

class Json5Reader
{
public:
    static Json5Value Parse(std::string_view text)
    {
        Json5Reader reader(text);
        reader.SkipBlanks();
        Json5Value value = reader.Value();
        reader.SkipBlanks();
        if (reader.at_ != text.size())
            reader.Fail("text after the value");
        return value;
    }

private:
    explicit Json5Reader(std::string_view text) : s_(text) {}

    // The offset is where the reader stands, which may be behind the offending byte: a line end in
    // a string has already been consumed when it is reported.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("JSON5: " + what + " at byte " + std::to_string(at_));
    }

    // Near the end substr gives a shorter piece, which compares unequal. The position must not lie
    // beyond the end, where substr would throw.
    bool Starts(std::string_view word) const { return s_.substr(at_, word.size()) == word; }
    // The zero at the end matches no token, so loops waiting for "}" or "]" run into a Fail
    // instead of reading on.
    char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }

    // White space (including no-break space, byte-order mark and the Unicode
    // line and paragraph separators) and comments.
    void SkipBlanks()
    {
        for (;;) {
            char c = Peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
                ++at_;
            else if (Starts("\xC2\xA0"))
                at_ += 2;
            else if (Starts("\xEF\xBB\xBF") || Starts("\xE2\x80\xA8") || Starts("\xE2\x80\xA9"))
                at_ += 3;
            else if (Starts("//")) {
                while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r')
                    ++at_;
            } else if (Starts("/*")) {
                std::size_t end = s_.find("*/", at_ + 2);
                if (end == std::string_view::npos)
                    Fail("unclosed comment");
                at_ = end + 2;
            } else
                return;
        }
    }

    Json5Value Value()
    {
        Json5Value v;
        char c = Peek();
        if (c == '{')
            return Object();
        if (c == '[')
            return Array();
        if (c == '"' || c == '\'') {
            v.kind = Json5Value::Kind::String;
            v.text = String();
            return v;
        }
        // The word must not run on into an identifier: "nullx" is not null and falls through to
        // Number, which rejects it with "value expected".
        for (auto [word, kind, flag] : {std::tuple{"null", Json5Value::Kind::Null, false},
                                        std::tuple{"true", Json5Value::Kind::Bool, true},
                                        std::tuple{"false", Json5Value::Kind::Bool, false}}) {
            std::string_view w(word);
            if (Starts(w) && !IsIdentifierPart(at_ + w.size())) {
                at_ += w.size();
                v.kind = kind;
                v.boolean = flag;
                return v;
            }
        }
        v.kind = Json5Value::Kind::Number;
        v.number = Number();
        return v;
    }

    Json5Value Object()
    {
        Json5Value v;
        v.kind = Json5Value::Kind::Object;
        ++at_; // {
        SkipBlanks();
        // After a comma the loop tests for the brace again, which is what permits "{a: 1,}". A
        // lone comma, as in "{,}", fails because a key is expected.
        while (Peek() != '}') {
            std::string key = (Peek() == '"' || Peek() == '\'') ? String() : Identifier();
            SkipBlanks();
            if (Peek() != ':')
                Fail("':' expected");
            ++at_;
            SkipBlanks();
            v.members.emplace_back(std::move(key), Value());
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                SkipBlanks();
            } else if (Peek() != '}')
                Fail("',' or '}' expected");
        }
        ++at_;
        return v;
    }

    Json5Value Array()
    {
        Json5Value v;
        v.kind = Json5Value::Kind::Array;
        ++at_; // [
        SkipBlanks();
        // As in Object, one comma may stand before the bracket: "[1,]" has one item, while "[,]"
        // fails in Value.
        while (Peek() != ']') {
            v.items.push_back(Value());
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                SkipBlanks();
            } else if (Peek() != ']')
                Fail("',' or ']' expected");
        }
        ++at_;
        return v;
    }

    // Bytes from 0x80 up are accepted, so keys in UTF-8 pass without being decoded. The cast to
    // unsigned char is needed because isalnum is undefined for negative values.
    bool IsIdentifierPart(std::size_t i) const
    {
        if (i >= s_.size())
            return false;
        unsigned char c = static_cast<unsigned char>(s_[i]);
        return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
    }

    std::string Identifier()
    {
        unsigned char first = static_cast<unsigned char>(Peek());
        if (!(std::isalpha(first) || first == '_' || first == '$' || first >= 0x80))
            Fail("key expected");
        std::size_t start = at_;
        while (IsIdentifierPart(at_))
            ++at_;
        return std::string(s_.substr(start, at_ - start));
    }

    // The codes come from two or four hex digits, so they end at 0xFFFF and three bytes are
    // enough. For example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Takes exactly the given number of digits and fails on a shorter run. "1F" gives 1 * 16 + 15
    // = 31.
    unsigned Hex(int digits)
    {
        unsigned code = 0;
        for (int i = 0; i < digits; ++i, ++at_) {
            char c = Peek();
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                Fail("hexadecimal digit expected");
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                         ? c - '0'
                                                         : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
        }
        return code;
    }

    std::string String()
    {
        // The caller has already seen a quote here. Only the same quote ends the string, so the
        // other kind may stand inside it unescaped.
        char quote = s_[at_++];
        std::string out;
        for (;;) {
            if (at_ >= s_.size())
                Fail("unclosed string");
            char c = s_[at_++];
            if (c == quote)
                return out;
            if (c == '\n' || c == '\r')
                Fail("line end in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = Peek();
            // If the text ends right after the backslash, this moves one past the end; the >= test
            // at the top of the loop then reports an unclosed string.
            ++at_;
            switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case '0': out += '\0'; break;
            case 'x': AppendUtf8(out, Hex(2)); break;
            case 'u': AppendUtf8(out, Hex(4)); break;
            case '\n': break; // line continuation
            // A carriage return with a line feed is one line end, so both are dropped.
            case '\r': if (Peek() == '\n') ++at_; break;
            default:
                // Zero has its own case above, so this rejects 1 to 9. Any other character stands
                // for itself, such as an escaped quote.
                if (std::isdigit(static_cast<unsigned char>(e)))
                    Fail("digit escape");
                out += e;
            }
        }
    }

    double Number()
    {
        std::size_t start = at_;
        // Needed only for Infinity and hexadecimal numbers. The decimal path passes its sign to
        // strtod as part of the text.
        double sign = 1.0;
        if (Peek() == '+' || Peek() == '-') {
            sign = Peek() == '-' ? -1.0 : 1.0;
            ++at_;
        }
        if (Starts("Infinity")) {
            at_ += 8;
            return sign * std::numeric_limits<double>::infinity();
        }
        if (Starts("NaN")) {
            at_ += 3;
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (Starts("0x") || Starts("0X")) {
            at_ += 2;
            std::size_t digits = at_;
            while (std::isxdigit(static_cast<unsigned char>(Peek())))
                ++at_;
            if (at_ == digits)
                Fail("hexadecimal digits expected");
            // The digits are converted without prefix and sign, and the sign is applied
            // afterwards: "-0x10" gives -16.
            return sign * static_cast<double>(std::stoull(std::string(s_.substr(digits, at_ - digits)), nullptr, 16));
        }
        std::size_t integer = at_;
        while (std::isdigit(static_cast<unsigned char>(Peek())))
            ++at_;
        std::size_t integerDigits = at_ - integer;
        // Rejects "01", while "0" and "0.5" pass because their integer part has one digit.
        if (integerDigits > 1 && s_[integer] == '0')
            Fail("leading zero");
        std::size_t fractionDigits = 0;
        if (Peek() == '.') {
            ++at_;
            std::size_t fraction = at_;
            while (std::isdigit(static_cast<unsigned char>(Peek())))
                ++at_;
            fractionDigits = at_ - fraction;
        }
        // One digit on either side of the point is enough: "5." and ".5" pass, "." does not. Text
        // that starts no kind of value also ends up here.
        if (integerDigits + fractionDigits == 0)
            Fail("value expected");
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-')
                ++at_;
            std::size_t exponent = at_;
            while (std::isdigit(static_cast<unsigned char>(Peek())))
                ++at_;
            if (at_ == exponent)
                Fail("exponent digits expected");
        }
        if (IsIdentifierPart(at_))
            Fail("letter after number");
        // strtod needs a terminating zero, which a string_view does not promise, so the checked
        // characters are copied first.
        std::string digits(s_.substr(start, at_ - start));
        return std::strtod(digits.c_str(), nullptr);
    }

    // A view and not a copy: the caller's text must live until Parse returns, but not longer,
    // since the values hold their own strings.
    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace TestSupport
