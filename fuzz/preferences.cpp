// A preferences file read through the user's preference document, then written with a new key.

#include "korvanta/user/user_holder.h"

#include "support.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta;
    korvanta::fuzz::scratch();
    static platform::UserHolder holder("com.korvanta.fuzz", 0);
    std::filesystem::create_directories(holder.get_container_path());
    fuzz::write_file(holder.get_preferences_path(), fuzz::bytes(data, size));
    (void)holder.check_preferences();
    (void)holder.get_preference("halation");
    (void)holder.set_preference(nlohmann::json(1), "fuzz");
    return 0;
}
