/*
 * Joins a Base filter and a Post filter into one Filter, added in that order. State updates go to
 * both, and the constructor ends with one so that each starts from the given state.
 */
#include <korvanta/processor/film.h>

#include <korvanta/processor/base.h>
#include <korvanta/processor/post.h>

namespace korvanta::processor {

Film::Film(const void* command_queue, const State& state, bool flag, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination,
           const std::shared_ptr<Kernel::SharedParams>& shared_params, const std::string& text,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
  base_ = std::make_shared<Base>(command_queue, state, flag, source, destination, wait_until_completed, library_path);
  post_ = std::make_shared<Post>(command_queue, state, source, source, destination, text, wait_until_completed,
                                 library_path);
  name_ = "Film Filter";
  add(std::static_pointer_cast<Filter>(base_), true, true);
  add(std::static_pointer_cast<Filter>(post_), true, true);
  base_->set_shared_params(shared_params);
  update(state);
}

Film::~Film() {
  post_.reset();
  base_.reset();
}

// Post keeps the unprocessed frame for its output blend separately from the filter chain. Without
// the second call the blend would go on using the previous source.
void Film::set_source(const std::shared_ptr<TextureHolder>& source) {
  Filter::set_source(source);
  post_->set_original(source);
}

void Film::update(const State& state) {
  base_->update(state);
  post_->update(state);
}

}  // namespace korvanta::processor
