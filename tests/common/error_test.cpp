#include "korvanta/common/bad_alloc.h"
#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

TEST(ErrorTest, MessageAndTruthFollowCodeAndText) {
    struct Case {
        ErrorCode code;
        std::string text;
        bool failure;
        std::string message;
    };
    const Case cases[] = {
        {ErrorCode::ok, "", false, "OK"},
        {ErrorCode::ok, "x", false, "x"},
        {ErrorCode::not_supported_format, "", true, "Not supported format"},
        {ErrorCode::runtime_failure, "", true, "Unknown error"},
        {ErrorCode::not_found, "", true, "Unknown error"},
        {ErrorCode::access_error, "no access", true, "no access"},
    };
    for (const Case& c : cases) {
        const Error error{c.code, c.text};
        EXPECT_EQ(static_cast<bool>(error), c.failure) << static_cast<int>(c.code);
        EXPECT_EQ(error.message(), c.message) << static_cast<int>(c.code);
        EXPECT_EQ(error.code.value(), static_cast<int>(c.code));
        EXPECT_EQ(&error.code.category(), &get_error_category());
    }
}

TEST(ErrorTest, CodesHaveTheirNumbers) {
    EXPECT_EQ(static_cast<int>(ErrorCode::ok), 0);
    EXPECT_EQ(static_cast<int>(ErrorCode::not_supported_format), 300);
    EXPECT_EQ(static_cast<int>(ErrorCode::runtime_failure), 400);
    EXPECT_EQ(static_cast<int>(ErrorCode::process_error), 500);
    EXPECT_EQ(static_cast<int>(ErrorCode::not_found), 602);
    EXPECT_EQ(static_cast<int>(ErrorCode::buffer_error), 603);
    EXPECT_EQ(static_cast<int>(ErrorCode::storage_error), 604);
    EXPECT_EQ(static_cast<int>(ErrorCode::access_error), 605);
}

TEST(ErrorTest, CategoryNameMessagesAndEquivalence) {
    const std::error_category& category = get_error_category();
    EXPECT_STREQ(category.name(), "Korvanta");
    EXPECT_EQ(category.message(0), "OK");
    EXPECT_EQ(category.message(300), "Not supported format");
    EXPECT_EQ(category.message(-1), "Unknown error");

    // The value alone decides: a code of another category with the same value is equivalent.
    EXPECT_TRUE(category.equivalent(std::error_code(602, std::generic_category()), 602));
    EXPECT_FALSE(category.equivalent(make_error_code(ErrorCode::not_found), 603));
    EXPECT_EQ(category.default_error_condition(605), std::error_condition(605, category));

    const std::error_code code = ErrorCode::buffer_error;  // implicit, through make_error_code
    EXPECT_EQ(code, make_error_code(ErrorCode::buffer_error));
    EXPECT_EQ(code.message(), "Unknown error");
}

TEST(ErrorTest, CopiesAreIndependentValues) {
    Error a{ErrorCode::not_found, "a"};
    Error b = a;
    b.text = "b";
    EXPECT_EQ(a.text, "a");
    a = b;
    EXPECT_EQ(a.text, "b");
    EXPECT_EQ(a.code, make_error_code(ErrorCode::not_found));
}

TEST(FormatTest, FormatsPrintfStyleWithAndWithoutPrefix) {
    EXPECT_EQ(format_string("%s-%d", "a", 7), "a-7");
    EXPECT_EQ(format_error_message("File %s could not be found or has no certain permissions", "/x"),
              "Korvanta error: File /x could not be found or has no certain permissions");
    // The trailing blank of the gate text survives.
    EXPECT_EQ(format_error_message("Gate %s not found: ", "x"), "Korvanta error: Gate x not found: ");
}

TEST(FormatTest, LongTextsAreCutAfter1023Characters) {
    const std::string long_text(1500, 'q');
    const std::string cut = format_string("%s", long_text.c_str());
    EXPECT_EQ(cut, long_text.substr(0, 1023));
    const std::string prefixed = format_error_message("%s", long_text.c_str());
    EXPECT_EQ(prefixed.size(), 16u + 1023u);
    EXPECT_EQ(prefixed, "Korvanta error: " + long_text.substr(0, 1023));
}

TEST(ExpectedTest, HoldsValueOrError) {
    const auto lookup = [](bool found) -> nonstd::expected<int, Error> {
        if (!found) return nonstd::make_unexpected(Error{ErrorCode::not_found, "missing"});
        return 42;
    };
    const auto hit = lookup(true);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, 42);
    const auto miss = lookup(false);
    ASSERT_FALSE(miss.has_value());
    EXPECT_EQ(miss.error().code, make_error_code(ErrorCode::not_found));
    EXPECT_EQ(miss.error().message(), "missing");
    EXPECT_THROW((void)miss.value(), nonstd::bad_expected_access<Error>);
}

TEST(BadAllocationTest, IsABadAllocWithTheSystemsText) {
    try {
        throw BadAllocation();
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

}  // namespace
}  // namespace korvanta
