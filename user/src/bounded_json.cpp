#include "bounded_json.h"

#include "korvanta/common/parse_limits.h"

#include <iterator>
#include <utility>

namespace korvanta {

namespace {

using Json = nlohmann::json;

/// The library's document builder, refusing to open an object or array past the bound.
class BoundedSax {
public:
    explicit BoundedSax(Json& result) : dom_(result, true) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t count) { return enter() && dom_.start_object(count); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t count) { return enter() && dom_.start_array(count); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& exception) {
        return dom_.parse_error(position, last_token, exception);
    }

private:
    bool enter() {
        if (++depth_ > max_nesting_depth)
            throw Json::parse_error::create(
                113, 0, "nested deeper than " + std::to_string(max_nesting_depth) + " levels", nullptr);
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t depth_ = 0;
};

Json::parse_error stopped() { return Json::parse_error::create(101, 0, "the document could not be read", nullptr); }

}  // namespace

nlohmann::json parse_bounded_msgpack(std::span<const std::uint8_t> bytes) {
    Json result;
    BoundedSax sax(result);
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &sax, Json::input_format_t::msgpack, /*strict=*/true)) throw stopped();
    return result;
}

nlohmann::json parse_bounded_json(std::istream& stream) {
    Json result;
    BoundedSax sax(result);
    if (!Json::sax_parse(stream, &sax, Json::input_format_t::json, /*strict=*/true)) throw stopped();
    return result;
}

}  // namespace korvanta
