#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace korvanta::testing {

/// The stack of a host's render thread, where a recursive parser overflows after a few
/// thousand levels.
inline constexpr std::size_t render_thread_stack = 512 * 1024;

/// Runs `body` on a thread of its own with a stack of `stack_size` bytes and waits for it; an
/// exception of the body is thrown again here.
inline void run_on_small_stack(const std::function<void()>& body, std::size_t stack_size = render_thread_stack) {
    struct Job {
        const std::function<void()>* body;
        std::exception_ptr failure;
    } job{&body, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* j = static_cast<Job*>(argument);
            try {
                (*j->body)();
            } catch (...) {
                j->failure = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("thread could not be started");
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
}

/// `count` nested arrays around one zero: "[[[0]]]" for 3.
inline std::string nested_json_arrays(std::size_t count) { return std::string(count, '[') + "0" + std::string(count, ']'); }

}  // namespace korvanta::testing
