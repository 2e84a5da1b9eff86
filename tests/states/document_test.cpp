// The state document. The golden file holds the document of the default state; after a
// deliberate change to the document, regenerate it with
//     build/default/tools/korvanta-state tests/states/golden/default_state.json
// and review the difference.

#include "document_support.h"
#include "korvanta/states/state.h"

#include <cereal/types/vector.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <fstream>
#include <ios>
#include <iterator>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace korvanta {
namespace {

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that. Binary mode keeps line endings as they are on disk, which matters for a byte-for-byte
// comparison.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A write error is recorded as a test failure without stopping the test, and whatever reached the
// stream is still returned.
std::string document_of(const State& state) {
    std::ostringstream stream;
    const Error error = state.write_json(stream);
    EXPECT_FALSE(error) << error.message();
    return stream.str();
}

TEST(DocumentTest, DefaultStateMatchesTheGoldenFile) {
    // The path is relative, so the test has to run from the folder that contains golden.
    const std::string golden = read_file("golden/default_state.json");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(document_of(State{}), golden);
}

TEST(DocumentTest, LayoutIsFourSpacesWithoutTrailingNewline) {
    const std::string document = document_of(State{});
    // The 52 characters are the first three lines with their newlines: 2 + 15 + 35.
    EXPECT_EQ(document.substr(0, 52), "{\n    \"state\": {\n        \"cereal_class_version\": 7,\n");
    EXPECT_EQ(document.back(), '}');
    // Twelve spaces put this key inside an object that is itself a member of state; the version 8
    // is that of state.input.
    EXPECT_NE(document.find("\n            \"cereal_class_version\": 8,\n"), std::string::npos);
    // The float 0.001f is widened to double before it is written, which brings out the digits
    // after 0.001.
    EXPECT_NE(document.find("\"low\": 0.0010000000474974513,"), std::string::npos);
}

// Walks the parsed document and records, in document order, the path of every object that
// carries a class version.
void collect_versioned(const rapidjson::Value& value, const std::string& path, std::vector<std::string>& out) {
    if (value.IsObject()) {
        // Each object has its own flag, so the rule that the version comes first is checked at
        // every level of the recursion.
        bool first = true;
        for (const auto& member : value.GetObject()) {
            const std::string name = member.name.GetString();
            if (name == "cereal_class_version") {
                EXPECT_TRUE(first) << path << ": the class version is not the first key";
                out.push_back(path + "=" + std::to_string(member.value.GetUint()));
            }
            first = false;
            // The root has an empty path, so its members are named without a leading dot. Array
            // elements get an index instead, as in film_damage.damage_types[0].
            collect_versioned(member.value, path.empty() ? name : path + "." + name, out);
        }
    } else if (value.IsArray()) {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
            collect_versioned(value[i], path + "[" + std::to_string(i) + "]", out);
        }
    }
}

TEST(DocumentTest, ClassVersionOnlyInTheFirstObjectOfEachVersionedType) {
    rapidjson::Document parsed;
    // The temporary string lives until the end of this statement, which is enough because Parse
    // copies the strings it keeps.
    parsed.Parse(document_of(State{}).c_str());
    ASSERT_FALSE(parsed.HasParseError());
    std::vector<std::string> versioned;
    collect_versioned(parsed, "", versioned);
    // An object is listed where its type first occurs in document order. state.film has the
    // version of the film profile type, so print_options.print_media, of the same type, is absent.
    // Reordering members can move a version to another object, and since the vectors are compared
    // in order, that fails here too.
    const std::vector<std::string> expected{
        "state=7",
        "state.input=8",
        "state.input.camera=2",
        "state.input.camera.exposure=0",
        "state.input.ca_reduction=1",
        "state.input.wb=1",
        "state.input.developer=2",
        "state.film=3",
        "state.expand=2",
        "state.expand.blacks=1",
        "state.print_options=5",
        "state.print_options.color_head=2",
        "state.print_options.color_head.blending=0",
        "state.print_options.toning=2",
        "state.grain_options=5",
        "state.bloom_options=2",
        "state.halation_options=3",
        "state.vignette_options=2",
        "state.film_breath=2",
        "state.film_breath.exposure=0",
        "state.gate_weave=2",
        "state.output=4",
        "state.output.false_colors=3",
        "state.output.clipping_colors=1",
        "state.export_options=4",
        "state.film_compression=1",
        "state.film_damage=3",
        "state.film_damage.damage_types[0]=2",
        "state.overscan=2",
    };
    EXPECT_EQ(versioned, expected);
}

TEST(DocumentTest, NumbersAreShortestRoundTripWithADecimalPointOrExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Float literals are widened to double, so 0.8f prints the digits of the nearest float while
    // the double 0.1 stays short. Whole numbers get ".0", and zero keeps its sign.
    const Case cases[] = {
        {0.001f, "0.0010000000474974513"},
        {0.8f, "0.800000011920929"},
        {100.0f, "100.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-3.0f, "-3.0"},
        {1.6f, "1.600000023841858"},
        {5.0f / 255.0f, "0.019607843831181526"},
        {0.2f, "0.20000000298023224"},
        {1e-5f, "9.999999747378752e-06"},
        {1e21, "1e+21"},
        {0.1, "0.1"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(states::format_document_number(c.value), c.text) << c.value;
}

TEST(DocumentTest, EveryFloatReadsBackExactly) {
    // Floats the shortest-digit writer and RapidJSON's parser must agree on, extremes included.
    const float samples[] = {0.001f,        0.8f,
                             5.0f / 255.0f, 250.0f / 255.0f,
                             0.0025f,       1e-5f,
                             3.4028235e38f, std::numeric_limits<float>::denorm_min(),
                             -0.25f,        std::numeric_limits<float>::min()};
    // Each sample is also stored negated in min, so both signs are covered. The shortest text that
    // identifies the widened double reads back as that double, and narrowing it returns the
    // original float.
    for (const float sample : samples) {
        states::Range range{sample, -sample, 1, 0, 1};
        const std::string document = testing::write_document(range, "range");
        states::Range read;
        testing::read_document(document, "range", read);
        EXPECT_EQ(read.value, sample) << document;
        EXPECT_EQ(read.min, -sample) << document;
    }
}

TEST(DocumentTest, NonFiniteValuesReadBack) {
    states::Range range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), 0, 1};
    // The words NaN and Infinity are not standard JSON, so this also shows that the reader accepts
    // what the writer emits.
    states::Range read;
    testing::read_document(testing::write_document(range, "range"), "range", read);
    EXPECT_EQ(read.value, range.value);
    EXPECT_EQ(read.min, range.min);
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(read.max));
}

TEST(DocumentTest, StringsAreEscaped) {
    states::CLutFile file;
    file.id = "quote\" backslash\\ tab\t bell\x07 \xc3\xa9";
    file.storage_dir_path = "C:\\Users\\x/";
    const std::string document = testing::write_document(file, "profile");
    EXPECT_NE(document.find(R"("id": "quote\" backslash\\ tab\t bell\u0007 )"
                            "\xc3\xa9\""),
              std::string::npos)
        << document;
    EXPECT_NE(document.find(R"("storage_dir_path": "C:\\Users\\x/")"), std::string::npos) << document;
    states::CLutFile read;
    testing::read_document(document, "profile", read);
    EXPECT_EQ(read.id, file.id);
    EXPECT_EQ(read.storage_dir_path, file.storage_dir_path);
}

// The directories are set as plain fields, with no setter that could store a hash. The hashes in
// the document must therefore be computed from the paths while it is being written.
TEST(DocumentTest, ProfileHashesAreOfThePathsAtWriteTime) {
    State state;
    state.film.profile.set_id("abc", "/x");
    state.film.profile.cache_dir_path = "/cache";
    state.film.profile.storage_dir_path = "/data";
    rapidjson::Document parsed;
    parsed.Parse(document_of(state).c_str());
    const rapidjson::Value& profile = parsed["state"]["film"]["profile"];
    EXPECT_EQ(profile["id_hash"].GetUint64(), 16654208175385433931ull);
    EXPECT_EQ(profile["path_hash"].GetUint64(), fnv1a64("/x"));
    EXPECT_EQ(profile["cache_dir_hash"].GetUint64(), fnv1a64("/cache"));
    EXPECT_EQ(profile["storage_dir_hash"].GetUint64(), fnv1a64("/data"));
}

// Its serialize takes no version parameter, so the lists object itself carries no class version
// and only its elements do.
struct Lists {
    std::vector<states::Cut> cuts{{1, 0, 2}, {3, 0, 4}};
    std::vector<states::Range> empty;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("cuts", cuts), cereal::make_nvp("empty", empty));
    }
};

// The first Cut carries version 1 and the second omits it, so a reader has to remember the version
// of a type from its first occurrence. An empty list is written as [] on one line.
TEST(DocumentTest, ListsAreArraysWhoseFirstElementCarriesTheClassVersion) {
    const std::string document = testing::write_document(Lists{}, "lists");
    EXPECT_EQ(document,
              "{\n"
              "    \"lists\": {\n"
              "        \"cuts\": [\n"
              "            {\n"
              "                \"cereal_class_version\": 1,\n"
              "                \"value\": 1.0,\n"
              "                \"min\": 0.0,\n"
              "                \"max\": 2.0\n"
              "            },\n"
              "            {\n"
              "                \"value\": 3.0,\n"
              "                \"min\": 0.0,\n"
              "                \"max\": 4.0\n"
              "            }\n"
              "        ],\n"
              "        \"empty\": []\n"
              "    }\n"
              "}");
    Lists read;
    // A fresh Lists already holds the two cuts, so without clearing them a read that did nothing
    // would pass. The other list is filled for the same reason: reading [] has to shrink it from 3
    // to 0.
    read.cuts.clear();
    read.empty.resize(3);
    testing::read_document(document, "lists", read);
    ASSERT_EQ(read.cuts.size(), 2u);
    EXPECT_EQ(read.cuts[1].max, 4);
    EXPECT_TRUE(read.empty.empty());
}

// Gives both structures values other than their defaults and expects the document of a default
// State, so a state read back from a document cannot get these settings from it.
TEST(DocumentTest, BlurAndColorCheckerNeverAppear) {
    State state;
    state.blur = {true, true, true, false, {9, 0, 120, 0, 1}, {8, 0, 120, 0, 1}, {7, 0, 120, 0, 1}};
    state.color_checker = {true, true, 2};
    EXPECT_EQ(document_of(state), document_of(State{}));
}

// A stream buffer that takes `capacity` characters and then fails.
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(std::size_t capacity) : capacity_(capacity) {}
    std::string written;

protected:
    // The class sets up no put area, so each character written arrives here one at a time, which
    // makes the limit exact. Returning eof tells the stream that the write failed, and the stream
    // then sets badbit.
    int_type overflow(int_type c) override {
        // An eof argument means there is no character to store; not_eof reports success without
        // counting it against the capacity.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (written.size() >= capacity_) return traits_type::eof();
        written.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::size_t capacity_;
};

TEST(DocumentTest, ThrowingStreamGivesRuntimeFailureWithItsText) {
    std::string expected_text;
    {
        // The text of a stream exception depends on the standard library, so it is taken from a
        // probe that fails on its first character and not written out as a literal.
        LimitedBuffer buffer(0);
        std::ostream probe(&buffer);
        probe.exceptions(std::ios::badbit);
        try {
            probe << "x" << std::flush;
        } catch (const std::exception& e) {
            expected_text = e.what();
        }
    }
    ASSERT_FALSE(expected_text.empty());

    LimitedBuffer buffer(100);
    std::ostream stream(&buffer);
    // With this mask the stream throws in the middle of writing. write_json has to catch that and
    // return it as an Error with the exception's text.
    stream.exceptions(std::ios::badbit | std::ios::failbit);
    const Error error = State{}.write_json(stream);
    EXPECT_EQ(error.code.value(), 400);
    EXPECT_EQ(error.message(), expected_text);
    EXPECT_EQ(buffer.written, document_of(State{}).substr(0, 100));  // what reached the stream stays
}

// Without an exception mask a failed write only sets state bits on the stream, so write_json has
// to look at them itself and use its own message.
TEST(DocumentTest, FailedStreamIsReportedNotSuccess) {
    LimitedBuffer full(10);
    std::ostream truncated(&full);
    const Error error = State{}.write_json(truncated);
    EXPECT_EQ(error.code.value(), 400);
    EXPECT_EQ(error.message(), "State document could not be written");

    // The open fails because the folder does not exist, so the stream has already failed before
    // the first character is written.
    std::ofstream unopened("/nonexistent-folder/state.json");
    EXPECT_EQ(State{}.write_json(unopened).code.value(), 400);
}

}  // namespace
}  // namespace korvanta
