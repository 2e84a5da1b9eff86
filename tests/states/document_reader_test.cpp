// The checked reading of JSON documents: numbers read exactly, nesting bounded on any stack.

#include "korvanta/common/parse_limits.h"
#include "korvanta/states/document_reader.h"
#include "small_stack.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace korvanta {
namespace {

// The value starts at -1.0, so a result of zero must have come from the document and not from an
// untouched variable.
double read_number(const std::string& text) {
    std::istringstream stream("{\"v\": " + text + "}");
    states::DocumentReader reader(stream);
    double value = -1.0;
    reader.archive()(cereal::make_nvp("v", value));
    return value;
}

// Returns the parser's message, or an empty string if the document reads. Parsing happens in the
// reader's constructor, and the small stack would expose recursion that grows with the depth of
// the input.
std::string failure_of(const std::string& document) {
    std::string message;
    testing::run_on_small_stack([&] {
        std::istringstream stream(document);
        try {
            states::DocumentReader reader(stream);
        } catch (const cereal::Exception& e) {
            message = e.what();
        }
    });
    return message;
}

TEST(DocumentReader, ZerosReadAsZero) {
    // Zero digits combined with large exponents or long fractions must not turn into an error or a
    // tiny nonzero number. The negative case passes because -0.0 equals 0.0.
    for (const std::string& zero : {std::string("0e-100"), std::string("0E300"), std::string("-0e-100"), "0." + std::string(23, '0'), "0." + std::string(400, '0') + "e5"}) {
        EXPECT_EQ(read_number(zero), 0.0) << zero;
    }
    EXPECT_EQ(read_number("0.1"), 0.1);
    EXPECT_EQ(read_number("1e300"), 1e300);
}

TEST(DocumentReader, DeepDocumentsFailOnASmallStack) {
    const std::size_t deep = 100000;
    std::string objects;
    for (std::size_t i = 0; i < deep; ++i) objects += "{\"a\":";
    objects += "0" + std::string(deep, '}');
    // The last document is only one level too deep: the object around the arrays adds that level.
    for (const std::string& document : {testing::nested_json_arrays(deep), objects, std::string("{\"v\": ") + testing::nested_json_arrays(max_nesting_depth) + "}"}) {
        const std::string message = failure_of(document);
        EXPECT_NE(message.find("nested deeper than 256 levels"), std::string::npos) << message;
    }
    // At the bound the document reads.
    EXPECT_EQ(failure_of(testing::nested_json_arrays(max_nesting_depth)), "");
}

TEST(DocumentReader, SyntaxErrorsNameTheParserAndOffset) {
    // Offsets count from 0, so 8 is the closing brace, found where a digit was expected after
    // "0.".
    EXPECT_EQ(failure_of("{\"v\": 0.}"), "JSON document could not be parsed: Miss fraction part in number. at offset 8");
    EXPECT_EQ(failure_of(""), "JSON document could not be parsed: The document is empty. at offset 0");
}

}  // namespace
}  // namespace korvanta
