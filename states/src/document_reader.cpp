/*
 * Reads a whole stream and returns its text only if it is well-formed JSON within the nesting
 * bound. The parse here builds no document: its events go to a handler that just counts depth, and
 * the text is returned unchanged for a later reader.
 */
#include "korvanta/states/document_reader.h"

#include "korvanta/common/error.h"
#include "korvanta/common/parse_limits.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <iterator>

namespace korvanta::states {

namespace {

/// Accepts every value and stops the parse where the nesting passes the bound.
struct DepthCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCheck> {
    std::size_t depth = 0;
    bool too_deep = false;

    bool Default() { return true; }
    bool StartObject() { return enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool StartArray() { return enter(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    bool enter() {
        // Raised before the comparison, so exactly `max_nesting_depth` open containers pass and
        // one more returns false, which makes RapidJSON stop.
        too_deep = ++depth > max_nesting_depth;
        return !too_deep;
    }
    bool leave() {
        --depth;
        return true;
    }
};

}  // namespace

std::string read_checked_document(std::istream& stream) {
    std::string text{std::istreambuf_iterator<char>(stream), {}};
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::Reader reader;
    DepthCheck check;
    const rapidjson::ParseResult result = reader.Parse(memory, check);
    // Tested before `IsError`, because a parse stopped by the handler is an error as well and
    // would be reported with the general message.
    if (check.too_deep)
        throw cereal::Exception(format_string("JSON document nested deeper than %zu levels at offset %zu", max_nesting_depth,
                                              result.Offset()));
    if (result.IsError())
        throw cereal::Exception(
            format_string("JSON document could not be parsed: %s at offset %zu", rapidjson::GetParseError_En(result.Code()), result.Offset()));
    return text;
}

}  // namespace korvanta::states
