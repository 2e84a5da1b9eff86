/*
 * Checks how a host-side parameter stores, animates and reports its value, first by calling Param
 * directly and then through the C function table that a plug-in uses. The direct tests pass a
 * Value with a time and read a Value back, or expect std::invalid_argument. The suite tests pass
 * the same kind of object as an opaque handle and expect status codes instead of exceptions. Each
 * test builds its own Param or ParamSet on the stack, so nothing carries over and the order of the
 * tests does not matter.
 */
#include <gtest/gtest.h>
#include <ofxParam.h>

#include "korvanta/ofxhost/host.h"
#include "korvanta/ofxhost/param.h"

namespace korvanta::ofxhost {
namespace {

// The handle is simply the object's address, so the Param must stay alive and in place for as long
// as the handle is in use.
OfxParamHandle handle(Param& p) { return reinterpret_cast<OfxParamHandle>(&p); }

const OfxParameterSuiteV1& param_suite() {
    // The suite comes back untyped. The cast holds only while the name and version 1 asked for
    // here match the V1 struct.
    return *static_cast<const OfxParameterSuiteV1*>(Host::suite(kOfxParameterSuite, 1));
}

TEST(Param, KeyframesInterpolateByKind) {
    struct Case {
        const char* type;
        Value first, second, at_half;
    };
    // Time 15 is halfway between the keys at 10 and 20. The vector type interpolates each
    // component: 0 to 4 gives 2, and 2 to 6 gives 4. Strings have no middle, so the earlier key
    // holds.
    const Case cases[] = {
        {kOfxParamTypeDouble, 0.0, 10.0, 5.0},
        {kOfxParamTypeInteger, 0, 3, 2},  // 1.5 rounds away from zero
        {kOfxParamTypeBoolean, 0, 1, 0},  // stepped: the earlier key holds
        {kOfxParamTypeDouble2D, std::vector<double>{0, 2}, std::vector<double>{4, 6}, std::vector<double>{2, 4}},
        {kOfxParamTypeString, std::string("a"), std::string("b"), std::string("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Param p("p", c.type);
        p.set_value_at(10, c.first);
        p.set_value_at(20, c.second);
        EXPECT_EQ(p.num_keys(), 2);
        EXPECT_EQ(p.value_at(15), c.at_half);
        EXPECT_EQ(p.value_at(0), c.first);    // before the first key
        EXPECT_EQ(p.value_at(99), c.second);  // after the last
    }
}

TEST(Param, UnsetParameterFollowsItsDefault) {
    Param p("gain", kOfxParamTypeDouble);
    EXPECT_EQ(p.value_at(0), Value(0.0));
    p.properties().suite_set(kOfxParamPropDefault, 0, 1.5);
    EXPECT_EQ(p.value_at(0), Value(1.5));
    // Reading a default, even one that has just changed, must not mark the parameter as set.
    EXPECT_FALSE(p.is_set());
    p.set_value(2.0, 0);
    p.properties().suite_set(kOfxParamPropDefault, 0, 3.0);
    EXPECT_EQ(p.value_at(0), Value(2.0));  // a set value no longer follows
}

TEST(Param, StringChoiceWithoutOptionsReadsEmpty) {
    Param p("preset", kOfxParamTypeStrChoice);
    p.properties().suite_set(kOfxParamPropDefault, 0, std::string("custom"));
    // The value is accepted while no options exist but reads as empty. Once the option list below
    // names it, the stored text shows without being set again.
    p.set_value(std::string("custom"), 0);
    EXPECT_EQ(p.value_at(0), Value(std::string()));
    EXPECT_STREQ(p.text_at(0), "");
    p.properties().suite_set(kOfxParamPropChoiceEnum, 0, std::string("custom"));
    EXPECT_STREQ(p.text_at(0), "custom");
}

TEST(Param, SetValueWithKeysSetsTheKeyAtTheCurrentTime) {
    Param p("gain", kOfxParamTypeDouble);
    p.set_value_at(0, 1.0);
    p.set_value(5.0, 10);
    EXPECT_EQ(p.key_times(), (std::vector<double>{0, 10}));
    p.delete_all_keys();
    EXPECT_EQ(p.num_keys(), 0);
    // This read 5 while the key at 10 existed. Deleting the keys keeps the value 1 from time 0,
    // not the latest one.
    EXPECT_EQ(p.value_at(10), Value(1.0));  // the first key's value stays
}

TEST(Param, NonAnimatingParameterTakesKeysAsItsValue) {
    Param p("mode", kOfxParamTypeChoice);
    // Animation has to be off before the value arrives, otherwise set_value_at would create a key
    // at 5.
    p.properties().suite_set(kOfxParamPropAnimates, 0, 0);
    p.set_value_at(5, 2);
    EXPECT_EQ(p.num_keys(), 0);
    EXPECT_EQ(p.value_at(0), Value(2));
}

TEST(Param, WrongValueKindsAreRefused) {
    Param d("gain", kOfxParamTypeDouble);
    EXPECT_THROW(d.set_value(std::string("x"), 0), std::invalid_argument);
    Param v("pos", kOfxParamTypeDouble2D);
    EXPECT_THROW(v.set_value(1.0, 0), std::invalid_argument);
    EXPECT_THROW(v.set_value(std::vector<double>{1, 2, 3}, 0), std::invalid_argument);
    Param g("group", kOfxParamTypeGroup);
    EXPECT_THROW(g.value_at(0), std::invalid_argument);
}

TEST(Param, KeyIndexAndIntegral) {
    Param p("gain", kOfxParamTypeDouble);
    p.set_value_at(0, 0.0);
    p.set_value_at(10, 10.0);
    // The second argument is a direction: 0 wants a key exactly at the time, 1 the next one after
    // it, -1 the one before. No match tests as false, which is distinct from the valid index 0.
    EXPECT_EQ(p.key_index(10, 0), 1);
    EXPECT_EQ(p.key_index(5, 1), 1);
    EXPECT_EQ(p.key_index(5, -1), 0);
    EXPECT_FALSE(p.key_index(5, 0));
    // The ramp from 0 to 10 over 10 time units encloses 10 * 10 / 2 = 50 and has slope 1. Results
    // hold one entry per dimension, hence the [0].
    EXPECT_DOUBLE_EQ(p.integral(0, 10)[0], 50.0);
    EXPECT_DOUBLE_EQ(p.derivative(5)[0], 1.0);
}

TEST(ParamSuite, VariadicValuesFollowTheParameterType) {
    const auto& s = param_suite();
    Param pos("pos", kOfxParamTypeDouble2D);
    // C varargs convert nothing to the type the callee expects, so components must be written as
    // doubles; a plain 0 would be passed as an int.
    EXPECT_EQ(s.paramSetValue(handle(pos), 0.25, 0.75), kOfxStatOK);
    double x = 0, y = 0;
    EXPECT_EQ(s.paramGetValue(handle(pos), &x, &y), kOfxStatOK);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(y, 0.75);

    Param name("name", kOfxParamTypeString);
    EXPECT_EQ(s.paramSetValueAtTime(handle(name), 3.0, "shot"), kOfxStatOK);
    const char* text = nullptr;
    EXPECT_EQ(s.paramGetValueAtTime(handle(name), 3.0, &text), kOfxStatOK);
    EXPECT_STREQ(text, "shot");

    Param button("go", kOfxParamTypePushButton);
    int i = 0;
    EXPECT_EQ(s.paramGetValue(handle(button), &i), kOfxStatErrUnsupported);
    EXPECT_EQ(s.paramGetValue(nullptr, &i), kOfxStatErrBadHandle);

    // Starts at a wrong count so that a call returning OK without writing is noticed.
    unsigned keys = 9;
    EXPECT_EQ(s.paramGetNumKeys(handle(name), &keys), kOfxStatOK);
    EXPECT_EQ(keys, 1u);
    OfxTime t = 0;
    EXPECT_EQ(s.paramGetKeyTime(handle(name), 1, &t), kOfxStatErrBadIndex);
}

TEST(ParamSuite, CurveMeasuresFillEveryDimensionAndRefuseNullOutputs) {
    const auto& s = param_suite();
    Param pos("pos", kOfxParamTypeDouble2D);
    // Over 10 time units x climbs by 10 and y by 20, giving slopes 1 and 2. The integrals are mean
    // times length: 5 * 10 = 50 and 20 * 10 = 200.
    pos.set_value_at(0, std::vector<double>{0.0, 10.0});
    pos.set_value_at(10, std::vector<double>{10.0, 30.0});
    double dx = 0, dy = 0;
    EXPECT_EQ(s.paramGetDerivative(handle(pos), 5.0, &dx, &dy), kOfxStatOK);
    EXPECT_DOUBLE_EQ(dx, 1.0);
    EXPECT_DOUBLE_EQ(dy, 2.0);
    double ix = 0, iy = 0;
    EXPECT_EQ(s.paramGetIntegral(handle(pos), 0.0, 10.0, &ix, &iy), kOfxStatOK);
    EXPECT_DOUBLE_EQ(ix, 50.0);
    EXPECT_DOUBLE_EQ(iy, 200.0);

    // A plug-in passing null where a value goes gets a status, not a crash.
    EXPECT_EQ(s.paramGetDerivative(handle(pos), 5.0, nullptr, nullptr), kOfxStatErrValue);
    EXPECT_EQ(s.paramGetIntegral(handle(pos), 0.0, 1.0, &ix, nullptr), kOfxStatErrValue);
    Param text("name", kOfxParamTypeString);
    EXPECT_EQ(s.paramGetDerivative(handle(text), 0.0, &dx), kOfxStatErrUnsupported);
    EXPECT_EQ(s.paramGetIntegral(nullptr, 0.0, 1.0, &ix), kOfxStatErrBadHandle);
}

TEST(ParamSuite, DefineRefusesDuplicatesAndUnknownTypes) {
    const auto& s = param_suite();
    ParamSet set;
    auto h = reinterpret_cast<OfxParamSetHandle>(&set);
    OfxPropertySetHandle props = nullptr;
    EXPECT_EQ(s.paramDefine(h, kOfxParamTypeDouble, "gain", &props), kOfxStatOK);
    EXPECT_EQ(s.paramDefine(h, kOfxParamTypeDouble, "gain", &props), kOfxStatErrExists);
    EXPECT_EQ(s.paramDefine(h, "NoSuchType", "x", &props), kOfxStatErrUnknown);
    OfxParamHandle p = nullptr;
    EXPECT_EQ(s.paramGetHandle(h, "missing", &p, nullptr), kOfxStatErrUnknown);
    // The last argument, the property set output, may be null when the caller wants only the
    // parameter.
    EXPECT_EQ(s.paramGetHandle(h, "gain", &p, nullptr), kOfxStatOK);
    // Host defaults the plug-in relies on when it leaves them alone.
    EXPECT_EQ(set.find("gain")->properties().get_int(kOfxParamPropAnimates), 1);
    EXPECT_EQ(set.find("gain")->properties().get_int(kOfxParamPropPersistant), 1);
}

}  // namespace
}  // namespace korvanta::ofxhost
