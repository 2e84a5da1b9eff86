/*
 * Writes a state as one JSON document. The text is completed in memory first, so a serialization
 * failure leaves the stream untouched, and standard exceptions come back as an `Error`.
 */
#include "korvanta/states/state.h"

#include "korvanta/states/document_archive.h"

#include <exception>
#include <ostream>
#include <string>

namespace korvanta {

Error State::write_json(std::ostream& stream) const {
    try {
        std::string document;
        {
            states::DocumentOutputArchive archive;
            const State copy(*this);
            archive(cereal::make_nvp("state", copy));
            document = archive.finish();
        }
        stream.write(document.data(), static_cast<std::streamsize>(document.size()));
        // Flushed before the check, so that a failure delayed by buffering is reported too.
        stream.flush();
        if (!stream.good()) return Error(ErrorCode::runtime_failure, "State document could not be written");
        return Error(ErrorCode::ok, {});
    } catch (const std::exception& exception) {
        return Error(ErrorCode::runtime_failure, exception.what());
    }
}

}  // namespace korvanta
