#pragma once
// The naive peer of the halation benchmarks: halation written plainly with OpenCV on the full
// frame (highlights above the threshold, a gaussian blur of red and of green at the kernel's radii
// in pixels of the full frame, added back).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <korvanta/states/state.h>

namespace korvanta::bench {

/// Runs the naive halation of `settings` over an RGBA float frame for every benchmark iteration,
/// on state.range(0) OpenCV threads.
inline void naive_opencv_halation(benchmark::State& state, const std::vector<float>& pixels, std::size_t width,
                                  std::size_t height, const State& settings) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  const cv::Mat frame(static_cast<int>(height), static_cast<int>(width), CV_32FC4, const_cast<float*>(pixels.data()));
  const auto& h = settings.halation_options;
  // The kernel's radii at the working height of 1080 rows, in pixels of the frame, the spread blur
  // and its widening combined into one gaussian.
  const float scale = static_cast<float>(height) / h.basic_size;
  const float r1 = (h.local_diffusion.map() * (h.smoothness.map() / 3 + 1) + h.global_diffusion.map() * 0.7734f) * scale;
  const float p = h.power.map() + 1;
  const double sigma_red = 0.5 * r1 * std::sqrt(1 + p * p);
  const double sigma_green = sigma_red * h.hue.map();
  const float threshold = h.exposure.threshold.map();
  const float opacity = h.opacity.map();
  cv::Mat out, red, green;
  std::vector<cv::Mat> channels;
  for (auto _ : state) {
    cv::split(frame, channels);
    cv::subtract(channels[0], threshold, red);
    cv::threshold(red, red, 0, 0, cv::THRESH_TOZERO);
    cv::subtract(channels[1], threshold, green);
    cv::threshold(green, green, 0, 0, cv::THRESH_TOZERO);
    cv::GaussianBlur(red, red, cv::Size(), sigma_red);
    cv::GaussianBlur(green, green, cv::Size(), sigma_green);
    cv::scaleAdd(red, opacity, channels[0], channels[0]);
    cv::scaleAdd(green, opacity * 0.5f, channels[1], channels[1]);
    cv::merge(channels, out);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * width * height * 16));
}

}  // namespace korvanta::bench
