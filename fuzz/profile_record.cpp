// A profile record's MessagePack blob, decoded as the storages decode a row's data and read as
// each kind of record.

#include "korvanta/user/camera/profile_info.h"
#include "korvanta/user/film/profile_info.h"
#include "korvanta/user/profile_record.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

// Each call catches its own exceptions, so a blob refused as one kind of record is still tried as
// the next.
template <class Record>
void read_as(const nlohmann::json& json) {
    try {
        const Record record(json);
        nlohmann::json again;
        // Kinds that have no to_json taking a json are only constructed; the rest are also written
        // back.
        if constexpr (requires { record.to_json(again); }) record.to_json(again);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta::platform;
    nlohmann::json json;
    try {
        json = decode_record_blob(data, size);
    } catch (const std::exception&) {
        // A blob that does not decode is an ordinary outcome for a fuzzer. Only exceptions derived
        // from std::exception count as a refusal; anything else ends the run.
        return 0;
    }
    read_as<film::ProfileInfo>(json);
    read_as<camera::ProfileInfo>(json);
    read_as<camera::VendorInfo>(json);
    read_as<camera::ModelInfo>(json);
    (void)is_contained_local_path(json.is_object() && json.contains("local_path") && json["local_path"].is_string()
                                      ? json["local_path"].get<std::string>()
                                      : std::string());
    return 0;
}
