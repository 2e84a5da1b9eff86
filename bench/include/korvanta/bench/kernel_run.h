#pragma once
// A kernel run over a 3840 x 2160 float frame, as the kernel benchmarks time it.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include <korvanta/bench/frames.h>
#include <korvanta/bench/queue.h>
#include <korvanta/states/state.h>

namespace korvanta::bench {

constexpr std::size_t frame_width = 3840;
constexpr std::size_t frame_height = 2160;
constexpr std::size_t frame_bytes = frame_width * frame_height * 16;

/// Runs kernel K, made from the settings, over a frame on range(0) workers.
template <class K>
void run_kernel(benchmark::State& state, const State& settings) {
  const void* queue = queue_with_workers(static_cast<unsigned>(state.range(0)));
  const auto source = textured_frame(queue, frame_width, frame_height);
  const auto destination = textured_frame(queue, frame_width, frame_height);
  K kernel(queue, settings, source, destination);
  kernel.process();
  for (auto _ : state) kernel.process();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame_bytes));
}

}  // namespace korvanta::bench
