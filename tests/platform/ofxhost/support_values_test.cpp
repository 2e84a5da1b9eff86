// The support layer's parameter value calls against the host's parameter suite: each
// type's value must cross the variadic calls in the form the other side reads.

#include <gtest/gtest.h>

#include <functional>

#include "korvanta/ofxhost/host.h"
#include "korvanta/ofxhost/param.h"
#include "ofxsParam.h"
#include "ofxsCore.h"

namespace korvanta::ofxhost {
namespace {

const void* fetch(OfxPropertySetHandle, const char* name, int version) { return Host::suite(name, version); }

class SupportOverHost : public ::testing::Test {
protected:
    void SetUp() override {
        OFX::Private::setHost(&record);
        OFX::Private::loadAction();
    }
    PropertySet host_properties{false};
    OfxHost record{reinterpret_cast<OfxPropertySetHandle>(&host_properties), &fetch};
};

template <class T>
T make(Param& p) {
    return T(p.name(), reinterpret_cast<OfxParamHandle>(&p), reinterpret_cast<OfxPropertySetHandle>(&p.properties()));
}

// How the host keeps a value the support layer sends as T.
Value host_value(double x) { return x; }
Value host_value(int x) { return x; }
Value host_value(bool x) { return x ? 1 : 0; }
Value host_value(const std::string& x) { return x; }

// Sets `first` as the current value, then `second` as a key at time 10, and reads both
// back through the support layer and in the host.
template <class S, class T>
void round_trip(Param& p, const T& first, const T& second) {
    auto s = make<S>(p);
    s.setValue(first);
    EXPECT_EQ(p.value_at(0), host_value(first));
    EXPECT_EQ(s.getValue(), first);
    s.setValueAtTime(10, second);
    EXPECT_EQ(p.value_at(10), host_value(second));
    EXPECT_EQ(s.getValueAtTime(10), second);
}

TEST_F(SupportOverHost, EachTypesValueCrossesTheVariadicCalls) {
    const std::pair<const char*, std::function<void(Param&)>> cases[] = {
        {kOfxParamTypeDouble, [](Param& p) { round_trip<OFX::DoubleParam>(p, 0.25, 0.75); }},
        {kOfxParamTypeInteger, [](Param& p) { round_trip<OFX::IntParam>(p, -3, 7); }},
        {kOfxParamTypeBoolean, [](Param& p) { round_trip<OFX::BooleanParam>(p, true, false); }},
        {kOfxParamTypeChoice, [](Param& p) { round_trip<OFX::ChoiceParam>(p, 2, 1); }},
        {kOfxParamTypeString,
         [](Param& p) { round_trip<OFX::StringParam>(p, std::string("100% grain"), std::string("later")); }},
    };
    for (const auto& [type, check] : cases) {
        SCOPED_TRACE(type);
        Param p("p", type);
        check(p);
    }
}

TEST_F(SupportOverHost, DefaultsRoundTripAndAnUnsetValueFollowsThem) {
    Param gain("gain", kOfxParamTypeDouble);
    auto g = make<OFX::DoubleParam>(gain);
    g.setDefault(1.5);
    EXPECT_EQ(g.getDefault(), 1.5);
    EXPECT_EQ(g.getValue(), 1.5);

    Param on("on", kOfxParamTypeBoolean);
    auto b = make<OFX::BooleanParam>(on);
    b.setDefault(true);
    EXPECT_TRUE(b.getDefault());
    EXPECT_EQ(on.value_at(0), Value(1));

    Param preset("preset", kOfxParamTypeStrChoice);
    auto s = make<OFX::StrChoiceParam>(preset);
    EXPECT_EQ(s.getValue(), "");  // no options yet
    s.appendOption("soft", "Soft");
    s.appendOption("hard", "Hard");
    s.setDefault("hard");
    EXPECT_EQ(s.getNOptions(), 2);
    EXPECT_EQ(s.getDefault(), "hard");
    EXPECT_EQ(s.getValue(), "hard");
    s.resetOptions();
    EXPECT_EQ(s.getNOptions(), 0);
    EXPECT_EQ(s.getValue(), "");
}

TEST_F(SupportOverHost, RefusedCallsThrowTheHostsStatus) {
    Param button("go", kOfxParamTypePushButton);
    const auto asInt = make<OFX::IntParam>(button);
    try {
        (void)asInt.getValue();
        ADD_FAILURE() << "no exception";
    } catch (const OFX::Exception::Suite& e) {
        EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
    }
}

}  // namespace
}  // namespace korvanta::ofxhost
