// A state document read back into the effect's state through the document reader, then
// written again.

#include "korvanta/states/document_reader.h"
#include "korvanta/states/state.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    korvanta::State state;
    try {
        korvanta::states::DocumentReader reader(stream);
        reader.archive()(cereal::make_nvp("state", state));
    } catch (const std::exception&) {
        return 0;
    }
    std::ostringstream out;
    (void)state.write_json(out);
    return 0;
}
