/*
 * Exercises property storage through the C suite a plug-in calls, and checks that failures come
 * back as distinct status codes. The fixture's set is reached in two ways, directly and through a
 * handle to the same object, so a test can define values on one side and observe them on the
 * other. A suite call first needs a valid handle, then a known name, then a matching type and
 * index. Copying is tested on PropertySet alone, without the suite.
 */
#include <gtest/gtest.h>

#include <ofxProperty.h>

#include "korvanta/ofxhost/host.h"
#include "korvanta/ofxhost/param.h"
#include "korvanta/ofxhost/property_set.h"

namespace korvanta::ofxhost {
namespace {

// The property suite exactly as a plug-in calls it.
class PropertySuiteTest : public ::testing::Test {
protected:
    const OfxPropertySuiteV1& suite = *static_cast<const OfxPropertySuiteV1*>(Host::suite(kOfxPropertySuite, 1));
    PropertySet set;
    OfxPropertySetHandle h = reinterpret_cast<OfxPropertySetHandle>(&set);
};

TEST_F(PropertySuiteTest, StatusCodesFollowTheStandard) {
    set.define("label", "gain");
    set.define_ints("version", {1, 2});
    int i = 0;
    char* s = nullptr;
    double d = 0;
    EXPECT_EQ(suite.propGetInt(h, "missing", 0, &i), kOfxStatErrUnknown);
    // Two values were defined, so 0 and 1 are the valid indexes and 2 is the first one past the
    // end.
    EXPECT_EQ(suite.propGetInt(h, "version", 2, &i), kOfxStatErrBadIndex);
    EXPECT_EQ(suite.propGetInt(h, "version", -1, &i), kOfxStatErrBadIndex);
    // An int property is not converted to double, either on reading or on writing.
    EXPECT_EQ(suite.propGetDouble(h, "version", 0, &d), kOfxStatErrValue);
    EXPECT_EQ(suite.propSetDouble(h, "version", 0, 1.0), kOfxStatErrValue);
    // Writing at index 2 would append a third value; index 3 would leave a gap and is refused.
    EXPECT_EQ(suite.propSetInt(h, "version", 3, 7), kOfxStatErrBadIndex);
    EXPECT_EQ(suite.propGetString(h, "label", 0, &s), kOfxStatOK);
    EXPECT_STREQ(s, "gain");
    EXPECT_EQ(suite.propGetInt(nullptr, "version", 0, &i), kOfxStatErrBadHandle);
    // A live object of another type: the host has to recognise that it is no property set instead
    // of reading it as one.
    ParamSet not_a_property_set;
    EXPECT_EQ(suite.propGetInt(reinterpret_cast<OfxPropertySetHandle>(&not_a_property_set), "version", 0, &i),
              kOfxStatErrBadHandle);
}

TEST_F(PropertySuiteTest, AppendAtTheEndResetAndDimension) {
    set.define("options", PropType::String);
    EXPECT_EQ(suite.propSetString(h, "options", 0, "a"), kOfxStatOK);
    EXPECT_EQ(suite.propSetString(h, "options", 1, "b"), kOfxStatOK);
    int n = 0;
    EXPECT_EQ(suite.propGetDimension(h, "options", &n), kOfxStatOK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(suite.propReset(h, "options"), kOfxStatOK);
    // The property was defined without values, so reset empties it but keeps the name.
    EXPECT_EQ(set.dimension("options"), 0);
    EXPECT_EQ(suite.propReset(h, "missing"), kOfxStatErrUnknown);
}

TEST_F(PropertySuiteTest, NFormsSetAndGetWholeVectors) {
    const double window[4] = {1, 2, 3, 4};
    // "rect" was never defined; setting it creates the property with its type and four values.
    EXPECT_EQ(suite.propSetDoubleN(h, "rect", 4, window), kOfxStatOK);
    double back[4] = {};
    EXPECT_EQ(suite.propGetDoubleN(h, "rect", 4, back), kOfxStatOK);
    EXPECT_EQ(back[3], 4.0);
    // The buffer holds four doubles, so asking for five must fail without writing a fifth.
    EXPECT_EQ(suite.propGetDoubleN(h, "rect", 5, back), kOfxStatErrBadIndex);
    const char* names[2] = {"x", "y"};
    EXPECT_EQ(suite.propSetStringN(h, "names", 2, names), kOfxStatOK);
    EXPECT_EQ(set.get_strings("names"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(PropertySuiteTest, ReadOnlySetsRefuseNewNames) {
    // Passing false stops the suite from adding names. The default set allows it, provided that
    // the first value goes to index 0.
    PropertySet args(false);
    auto a = reinterpret_cast<OfxPropertySetHandle>(&args);
    EXPECT_EQ(suite.propSetInt(a, "new", 0, 1), kOfxStatErrUnknown);
    EXPECT_EQ(suite.propSetInt(h, "new", 0, 1), kOfxStatOK);
    EXPECT_EQ(suite.propSetInt(h, "other", 1, 1), kOfxStatErrBadIndex);
}

TEST(PropertySet, CopiesAreIndependentAndKeepDefinitionOrder) {
    PropertySet a;
    a.define("z", 1);
    a.define("a", 2);
    PropertySet b = a;
    b.suite_set("z", 0, 5);
    EXPECT_EQ(a.get_int("z"), 1);
    EXPECT_EQ(b.get_int("z"), 5);
    // "z" stays ahead of "a": names are listed as defined, not sorted, and the copy keeps that
    // order.
    EXPECT_EQ(b.names(), (std::vector<std::string>{"z", "a"}));
}

}  // namespace
}  // namespace korvanta::ofxhost
