#pragma once

/// The companion applications the effect's buttons start: the LUT exporter with
/// the render `State` in a preset file, and the profile downloader. Each runs
/// to its end on the calling thread, which holds no instance lock meanwhile, so
/// renders of the instance go on. Failures become host messages that name the
/// application's path.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <string>

namespace korvanta::ofx {

class Interaction;

/// "<bundle>/Contents/apps/CubeBaker".
std::string lut_generator_path();
/// "<bundle>/Contents/apps/StockLoader".
std::string profile_fetcher_path();

/// The private folder of this user's preset files, "<temp
/// folder>/korvanta-<uid>", made with mode 0700 when missing. 605 when it
/// cannot be made, or when what is there is not a folder of this user's that
/// only this user may enter.
nonstd::expected<std::string, Error> make_preset_folder();

/// Writes `document` into a new file of `folder` named "<stem>.kvpreset", or
/// "<stem>_<n>.kvpreset" when that name is taken, created exclusively (never
/// through a link) with mode 0600; returns its path. 605 when no file can be
/// created or written; nothing is left behind then.
nonstd::expected<std::string, Error>
write_preset_file(const std::string &folder, const std::string &stem,
                  const std::string &document);

/// Runs the LUT exporter for the instance's render `State`. Call without the
/// instance lock.
void open_lut_generator(Interaction &instance);
/// Runs the profile downloader, then clears the process-wide camera- and
/// film-profile caches. Call without the instance lock.
void open_profile_fetcher(Interaction &instance);

} // namespace korvanta::ofx
