#pragma once
// The input colour spaces a user can pick for the source, and the Cineon print log space of the
// print stage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <korvanta/states/stream_space.h>

namespace korvanta::processor {

/// A list of stream spaces with a default entry for lookups outside it.
class StreamInput {
 public:
  /// An empty list whose default is Rec.709 ("rec_709_g22") with identity transforms.
  StreamInput();
  virtual ~StreamInput() = default;

  /// The entry at `index`; the default entry for -1 (all bits set) or any index past the end.
  virtual const StreamSpace& get(std::size_t index) const;
  /// Position of the first entry with this id, else -1.
  virtual std::int64_t index_of_id(const std::string& id) const;
  /// Position of the first entry with this display name, else -1.
  virtual std::int64_t index_of_name(const std::string& name) const;

  std::size_t size() const { return entries_.size(); }

 protected:
  StreamSpace default_space_;
  std::vector<StreamSpace> entries_;
};

namespace video {

/// The input control's list. Which spaces it offers follows the process-wide flags at the moment it
/// is made: the extended spaces, then the camera entry (type `StreamSpace::camera_type`) last.
class StreamInputPlugin : public StreamInput {
 public:
  StreamInputPlugin();
};

}  // namespace video

/// The space the print stage renders into: Cineon film log with both of its tables. Built at the
/// first call (thread-safe), kept until the process ends. Not an entry of the input list.
const StreamSpace& cineon_print_log_space();

}  // namespace korvanta::processor
