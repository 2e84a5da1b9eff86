// One preset kind's index file (the kind is KORVANTA_FUZZ_LIST), read as the repository reads
// it, then every preset looked up by its id.

#include "korvanta/presets/profile_repository.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using List = korvanta::states::detail::KORVANTA_FUZZ_LIST;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    List list;
    if (korvanta::states::detail::read_profile_list(stream, list)) return 0;
    for (const auto& item : list.profiles) (void)list.find(item.id);
    (void)list.find(list.default_id);
    return 0;
}
