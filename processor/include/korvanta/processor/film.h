#pragma once
// The processing chain of one render: the base stage, then the post stage, run once from the
// render's source texture into its destination. Nothing of it outlives the render.

#include <memory>
#include <string>

#include <korvanta/gpu/filter.h>
#include <korvanta/gpu/kernel.h>

namespace korvanta {

struct State;
class TextureHolder;

namespace processor {

class Base;
class Post;

class Film : public Filter {
 public:
  /// `flag` and `text` are not read. Set the source before processing: it is also the unprocessed
  /// frame of the post stage's output blend.
  Film(const void* command_queue, const State& state, bool flag = false,
       const std::shared_ptr<TextureHolder>& source = nullptr,
       const std::shared_ptr<TextureHolder>& destination = nullptr,
       const std::shared_ptr<Kernel::SharedParams>& shared_params = nullptr, const std::string& text = "",
       bool wait_until_completed = false, const std::string& library_path = "");
  ~Film() override;

  /// Sets the source and hands it to the post stage as the unprocessed frame.
  void set_source(const std::shared_ptr<TextureHolder>& source) override;
  /// Updates the base stage, then the post stage.
  void update(const State& state);

  const std::shared_ptr<Base>& get_base() const { return base_; }
  const std::shared_ptr<Post>& get_post() const { return post_; }

 private:
  std::shared_ptr<Base> base_;
  std::shared_ptr<Post> post_;
};

}  // namespace processor
}  // namespace korvanta
