#pragma once
// JSON text of a server read into a document with a bound on its nesting.
// The reader walks the text with a stack of its own on the heap (it never
// recurses), and the handler between it and the document counts the open
// objects and arrays and stops the reading at the first one past the bound.
// So no text, however deeply nested, can exhaust the call stack, and what
// the document holds can be walked and written by recursive code.

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace AutoUpdaterModel {

// Far deeper than the manifests and the service's answers go (three levels),
// and shallow enough for any recursive walk of the document.
constexpr unsigned MaxJsonDepth = 64;

struct BoundedJsonResult {
    bool tooDeep = false;
    rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;  // a malformed text
    std::size_t offset = 0;                                        // where the text went wrong

    bool Ok() const { return !tooDeep && error == rapidjson::kParseErrorNone; }
};

namespace BoundedJsonDetail {

// Hands every event on to the document, refusing to open past the bound.
class DepthCountingHandler {
public:
    DepthCountingHandler(rapidjson::Document& document, unsigned maxDepth) : document_(document), maxDepth_(maxDepth) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned i) { return document_.Uint(i); }
    bool Int64(std::int64_t i) { return document_.Int64(i); }
    bool Uint64(std::uint64_t i) { return document_.Uint64(i); }
    bool Double(double d) { return document_.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
    {
        return document_.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return document_.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return document_.Key(text, length, copy); }
    bool StartObject() { return Open() && document_.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --depth_;
        return document_.EndObject(members);
    }
    bool StartArray() { return Open() && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --depth_;
        return document_.EndArray(elements);
    }

    bool TooDeep() const { return tooDeep_; }

private:
    bool Open()
    {
        if (depth_ == maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    rapidjson::Document& document_;
    unsigned maxDepth_;
    unsigned depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace BoundedJsonDetail

// Reads the text into the document (replacing what it held) under the
// reader's flags; the document is left null unless the result is Ok.
template <unsigned ParseFlags = rapidjson::kParseDefaultFlags>
BoundedJsonResult ReadBoundedJson(rapidjson::Document& document, std::string_view text,
                                  unsigned maxDepth = MaxJsonDepth)
{
    BoundedJsonResult result;
    auto read = [&](rapidjson::Document& target) {
        BoundedJsonDetail::DepthCountingHandler handler(target, maxDepth);
        rapidjson::MemoryStream memory(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> bytes(memory);
        rapidjson::Reader reader;
        rapidjson::ParseResult parsed = reader.Parse<ParseFlags | rapidjson::kParseIterativeFlag>(bytes, handler);
        result.tooDeep = handler.TooDeep();
        if (!parsed && !result.tooDeep) {
            result.error = parsed.Code();
            result.offset = parsed.Offset();
        }
        return static_cast<bool>(parsed);
    };
    document.SetNull();
    document.Populate(read);
    return result;
}

}  // namespace AutoUpdaterModel
