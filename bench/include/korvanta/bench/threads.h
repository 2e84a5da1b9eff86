#pragma once
// The memcpy baseline of the benchmarks: a copy of the same bytes split over persistent threads,
// so that thread start-up is not measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvanta::bench {

/// The worker counts every benchmark is run at, 1 and 8, timed in real milliseconds.
inline void workers(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
}

class Threads {
 public:
  explicit Threads(unsigned count) {
    for (unsigned i = 1; i < count; ++i) {
      threads_.emplace_back([this, i] { serve(i); });
    }
  }
  ~Threads() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
      t.join();
    }
  }
  unsigned count() const { return static_cast<unsigned>(threads_.size()) + 1; }

  /// Runs task(i) for every thread index i and waits for all.
  void run(const std::function<void(unsigned)>& task) {
    {
      std::lock_guard lock(mutex_);
      task_ = &task;
      pending_ = count() - 1;
      ++round_;
    }
    wake_.notify_all();
    task(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
  }

 private:
  void serve(unsigned index) {
    unsigned long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) {
        return;
      }
      seen = round_;
      const auto* task = task_;
      lock.unlock();
      (*task)(index);
      lock.lock();
      if (--pending_ == 0) {
        done_.notify_all();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned pending_ = 0;
  unsigned long round_ = 0;
  bool stop_ = false;
};

/// Copies `bytes` split over state.range(0) threads per iteration.
inline void memcpy_on_threads(benchmark::State& state, std::size_t bytes) {
  Threads threads(static_cast<unsigned>(state.range(0)));
  std::vector<unsigned char> from(bytes, 1), to(bytes, 0);
  const std::size_t slice = (bytes + threads.count() - 1) / threads.count();
  const std::function<void(unsigned)> copy = [&](unsigned i) {
    const std::size_t begin = std::min(bytes, i * slice);
    const std::size_t end = std::min(bytes, begin + slice);
    std::memcpy(to.data() + begin, from.data() + begin, end - begin);
  };
  for (auto _ : state) {
    threads.run(copy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace korvanta::bench
