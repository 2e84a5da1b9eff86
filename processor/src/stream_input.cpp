/*
 * Builds the ordered list of colour spaces offered for the input stream and finds entries by
 * position, id or name. Helpers join a transform function and a LUT pair into a StreamSpace, and
 * the StreamInputPlugin constructor fills `entries_` with the results. The host settings are read
 * only during that construction, so changing them later does not alter an existing object. The
 * index lookups feed `get`, which falls back to `default_space_`.
 */
#include <korvanta/processor/stream_input.h>

#include <algorithm>

#include <korvanta/common/globals.h>
#include <korvanta/processor/compiled_luts.h>

namespace korvanta::processor {

namespace {

using TransformFunc = StreamSpace::TransformFunc;
using TransformLut = StreamSpace::TransformLut;

// The power function of "apple_gamma": the stream holds working values raised to 1/0.9.
TransformFunc gamma_function() {
  TransformFunc f;
  f.is_identity = false;
  f.params_a.flag = 1;
  const float values[6] = {1.1111112f, 0, 1, 0, 1, 0};
  std::copy(std::begin(values), std::end(values), std::begin(f.params_a.values));
  return f;
}

// The function every other space takes, by the host's stream transform mode.
TransformFunc default_function() {
  // Mode 1 takes the parameters of `gamma_function` but resets both matrices, while "apple_gamma"
  // keeps the ones TransformFunc starts with.
  if (get_stream_transform_mode() != 1) return TransformFunc{};
  TransformFunc f = gamma_function();
  f.matrix_a = {};
  f.matrix_b = {};
  return f;
}

TransformLut lut_pair(CompiledLutPair pair) {
  const CompiledLuts& luts = compiled_luts(pair);
  TransformLut lut;
  lut.is_identity = false;
  lut.inverse = luts.first;
  lut.forward = luts.second;
  return lut;
}

StreamSpace space(std::string id, std::string name, std::int32_t type, bool expandable, const TransformFunc& func,
                  const TransformLut& lut) {
  StreamSpace s;
  s.type = type;
  s.expandable = expandable;
  s.transform_func = func;
  s.transform_lut = lut;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// The first match wins. A miss gives -1, which as a `std::size_t` exceeds every valid index, so
// passing it on to `get` yields the default space.
template <class Field>
std::int64_t index_of(const std::vector<StreamSpace>& entries, const std::string& value, Field field) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const StreamSpace& s) { return s.*field == value; });
  return it == entries.end() ? -1 : static_cast<std::int64_t>(it - entries.begin());
}

}  // namespace

StreamInput::StreamInput() : default_space_(space("rec_709_g22", "Rec.709", 0, false, TransformFunc{}, TransformLut{})) {}

// The reference may point into `entries_`, so it must not be kept across a change to that vector.
const StreamSpace& StreamInput::get(std::size_t index) const {
  return index < entries_.size() ? entries_[index] : default_space_;
}

std::int64_t StreamInput::index_of_id(const std::string& id) const { return index_of(entries_, id, &StreamSpace::id); }

std::int64_t StreamInput::index_of_name(const std::string& name) const {
  return index_of(entries_, name, &StreamSpace::name);
}

namespace video {

StreamInputPlugin::StreamInputPlugin() {
  const TransformFunc standard = default_function();
  const TransformFunc gamma = gamma_function();
  const TransformLut identity;

  entries_.push_back(space("rec_709_g22", "Rec.709", 0, true, standard, identity));
  entries_.push_back(space("rec_2020_g22", "Rec.2020", 0, true, standard, identity));
  entries_.push_back(space("apple_gamma", "Apple Gamma 2.0", 0, true, gamma, identity));
  // These four entries shift what follows: "camera" has index 7 with them and 3 without. An index
  // therefore means the same space only under the same settings; an id does not shift.
  if (get_extended_input_spaces()) {
    entries_.push_back(space("aces_cct_ap1", "ACEScct (AP1)", 0, false, standard, lut_pair(CompiledLutPair::aces_cct_ap1)));
    entries_.push_back(
        space("dvr_wg_rec709", "DVR WG/Rec709", 0, false, standard, lut_pair(CompiledLutPair::dvr_wg_rec709)));
    entries_.push_back(space("dvr_wg_intermediate", "DVR WG/Intermediate", 0, false, standard,
                             lut_pair(CompiledLutPair::dvr_wg_intermediate)));
    // The input entry carries only the table into Cineon log; the print space has both.
    TransformLut cineon = lut_pair(CompiledLutPair::cineon_log);
    // `cineon` is a local copy, so clearing its table leaves the pair that
    // `cineon_print_log_space` fetches intact.
    cineon.forward = CompiledLut{false, 0, 0, nullptr};
    entries_.push_back(space("cineon_log", "Cineon Film Log", 0, false, standard, cineon));
  }
  if (get_camera_input_enabled()) {
    entries_.push_back(space("camera", "Choose Camera", StreamSpace::camera_type, true, standard, identity));
  }
  // The first three entries are added unconditionally, so `front()` exists. The copy replaces the
  // base class's default, which is not expandable and ignores the transform mode.
  default_space_ = entries_.front();
}

}  // namespace video

const StreamSpace& cineon_print_log_space() {
  // Built once, on the first call, even if threads race for it. It shares its display name with
  // the "cineon_log" entry, so only the id tells them apart.
  static const StreamSpace cineon = space("cineon_print_log", "Cineon Film Log", 0, false, TransformFunc{},
                                          lut_pair(CompiledLutPair::cineon_log));
  return cineon;
}

}  // namespace korvanta::processor
