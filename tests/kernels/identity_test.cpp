// The kernels a filter skips where their arguments make them identities: each says so exactly
// where a run copies its source bit for bit, so that skipping it leaves the frame as it was.

#include <cstring>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

#include <korvanta/kernels/ca_reduction_kernel.h>
#include <korvanta/kernels/film_compression.h>
#include <korvanta/kernels/source_boost.h>
#include <korvanta/kernels/wb_kernel.h>
#include <korvanta/states/state.h>

#include "fixture.h"

namespace korvanta {
namespace {

// The seed is fixed, so every run and every case sees the same pixels, alpha included.
std::vector<test::Pixel> noise(std::size_t n) {
  std::vector<test::Pixel> pixels(n);
  std::uint32_t state = 4242;
  for (test::Pixel& p : pixels)
    for (float* v : {&p.r, &p.g, &p.b, &p.a}) {
      // Unsigned arithmetic wraps, so the sequence is well defined. Dropping the low 8 bits leaves
      // 24, which a float holds exactly; the scaled values run from -0.1 to just under 1.4, so
      // negative light and values above 1 are covered too.
      state = state * 1664525u + 1013904223u;
      *v = static_cast<float>(state >> 8) / 16777216.0f * 1.5f - 0.1f;
    }
  return pixels;
}

TEST(IdentityKernels, SayTheyAreIdentitiesExactlyWhereTheyCopy) {
  const void* queue = test::make_queue();
  using Make = std::function<std::shared_ptr<Kernel>(const State&)>;
  const Make wb = [&](const State& s) { return std::make_shared<WBKernel>(queue, s, nullptr, nullptr); };
  const Make boost = [&](const State& s) { return std::make_shared<SourceBoost>(queue, s, nullptr, nullptr); };
  const Make compression = [&](const State& s) { return std::make_shared<FilmCompression>(queue, s, nullptr, nullptr); };
  const Make ca = [&](const State& s) { return std::make_shared<CAReductionKernel>(queue, s, nullptr, nullptr); };
  const struct {
    const char* title;
    Make make;
    // Edits a default State before the kernel is built from it; an empty body tests the defaults.
    std::function<void(State&)> set;
    bool identity;
  } cases[] = {
      {"white balance 0/0", wb, [](State&) {}, true},
      {"warmer", wb, [](State& s) { s.input.wb.temperature.value = 10; }, false},
      {"greener", wb, [](State& s) { s.input.wb.tint.value = -10; }, false},
      {"source boost at its defaults", boost, [](State&) {}, true},
      {"developer on at its defaults", boost, [](State& s) { s.input.developer.enabled = true; }, true},
      {"exposure", boost, [](State& s) { s.input.camera.exposure.compensation = 0.5f; }, false},
      {"developer contrast", boost,
       [](State& s) {
         // Both settings are needed to break the identity: the developer switched on at its
         // defaults and contrast with the developer off are each expected to stay identities.
         s.input.developer.enabled = true;
         s.input.developer.contrast.value = 20;
       },
       false},
      {"contrast with the developer off", boost, [](State& s) { s.input.developer.contrast.value = 20; }, true},
      {"film compression at impact 0", compression, [](State& s) { s.film_compression.impact.value = 0; }, true},
      {"film compression at its defaults", compression, [](State&) {}, false},
      {"CA reduction at amount 0", ca, [](State& s) { s.input.ca_reduction.amount.value = 0; }, true},
      {"CA reduction at its defaults", ca, [](State&) {}, false},
  };
  const std::size_t w = 24, h = 16;
  const std::vector<test::Pixel> in = noise(w * h);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A fresh State for each case keeps one case's settings out of the next.
    State state;
    c.set(state);
    const std::shared_ptr<Kernel> kernel = c.make(state);
    EXPECT_EQ(kernel->is_identity(), c.identity);
    // A kernel that changes the picture has no copy to compare with, so for it only the answer of
    // is_identity is checked.
    if (!c.identity) continue;
    for (const auto format : {TextureDesc::rgba_float, TextureDesc::rgba_half}) {
      const auto source = test::make_texture(queue, w, h, in, format);
      const auto destination = test::make_texture(queue, w, h, {}, format);
      kernel->process(source, destination);
      // The expected pixels are read back from the source texture instead of taken from the noise,
      // because half floats cannot hold all its bits; the comparison is with what the kernel was
      // actually given.
      const std::vector<test::Pixel> expected = test::read(source), out = test::read(destination);
      // Comparing bytes is stricter than comparing floats: it tells -0 from 0, which == would
      // accept as equal.
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(test::Pixel)), 0) << format;
    }
  }
}

}  // namespace
}  // namespace korvanta
