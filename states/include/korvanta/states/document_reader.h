#pragma once

/// cereal's JSON input archive over a document whose syntax and nesting were checked first, so
/// that a hostile document fails with a message instead of exhausting the stack. RapidJSON is
/// configured for the whole build (RAPIDJSON_PARSE_DEFAULT_FLAGS): the iterative parser, NaN and
/// the infinities, and not the full-precision number parser, whose big-integer path misreads
/// zeros such as "0e-100".

#include <cereal/archives/json.hpp>

#include <istream>
#include <sstream>
#include <string>

static_assert((rapidjson::kParseDefaultFlags & rapidjson::kParseIterativeFlag) != 0 &&
                  (rapidjson::kParseDefaultFlags & rapidjson::kParseFullPrecisionFlag) == 0,
              "RAPIDJSON_PARSE_DEFAULT_FLAGS must be set for every translation unit (see cmake/Korvanta.cmake)");

namespace korvanta::states {

/// Reads the rest of `stream` and checks it is one JSON value nested at most
/// `max_nesting_depth` levels deep; throws `cereal::Exception` with the parser's message and
/// offset otherwise.
std::string read_checked_document(std::istream& stream);

class DocumentReader {
public:
    /// Throws `cereal::Exception` for a document that is no JSON or nests too deep.
    explicit DocumentReader(std::istream& stream) : text_(read_checked_document(stream)), archive_(text_) {}
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    cereal::JSONInputArchive& archive() noexcept { return archive_; }

private:
    std::istringstream text_;
    cereal::JSONInputArchive archive_;
};

}  // namespace korvanta::states
