#pragma once
// Diagnostic log lines of the GPU layer, compiled in only with the debug-log option.

#if KORVANTA_DEBUG_LOG
#include <cstdio>
#define KORVANTA_GPU_LOG(...)          \
  do {                                 \
    std::fprintf(stderr, __VA_ARGS__); \
    std::fputc('\n', stderr);          \
  } while (0)
#else
#define KORVANTA_GPU_LOG(...) \
  do {                        \
  } while (0)
#endif
