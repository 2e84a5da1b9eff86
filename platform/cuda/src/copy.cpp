// Copies and fills of device memory on the worker pool: a frame moves at the machine's memory
// speed rather than one thread's.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

// Below this many bytes a copy runs on the calling thread: handing it out costs more than it saves.
constexpr size_t parallel_threshold = size_t{1} << 20;
// Contiguous pieces per worker; a few balance a worker that starts late.
constexpr unsigned long long pieces_per_worker = 2;

// Pieces at least this long are written with non-temporal stores: the destination is not read into
// the caches before it is overwritten, so a copy moves its bytes once each way (as a memcpy of a
// frame does) and a fill only writes.
constexpr size_t streaming_piece = size_t{256} << 10;

// Copies (or, without a source, fills with `fill`) n bytes; streaming stores for the 16-byte aligned
// middle.
void stream_piece(unsigned char* dst, const unsigned char* src, size_t n, unsigned char fill) {
  const size_t head = std::min(n, (16 - reinterpret_cast<std::uintptr_t>(dst) % 16) % 16);
  const size_t body = (n - head) / 64 * 64;
  if (src != nullptr) {
    std::memcpy(dst, src, head);
  } else {
    std::memset(dst, fill, head);
  }
  unsigned char* d = dst + head;
  const unsigned char* s = src != nullptr ? src + head : nullptr;
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(fill));
  for (size_t i = 0; i < body; i += 64) {
    for (size_t k = 0; k < 64; k += 16) {
      const __m128i v = s != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k)) : pattern;
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + k), v);
    }
  }
  const size_t done = head + body;
  if (src != nullptr) {
    std::memcpy(dst + done, src + done, n - done);
  } else {
    std::memset(dst + done, fill, n - done);
  }
}

struct Rows {
  unsigned char* dst;
  size_t dst_pitch;
  const unsigned char* src;  // null: fill with `fill`
  size_t src_pitch;
  size_t width;
  size_t piece;   // bytes of a row per item
  size_t pieces;  // items per row
  unsigned char fill;
};

void copy_items(void* context, unsigned long long first, unsigned long long end, int* /*fault*/) {
  const auto& r = *static_cast<const Rows*>(context);
  for (unsigned long long item = first; item < end; ++item) {
    const size_t row = item / r.pieces;
    const size_t offset = item % r.pieces * r.piece;
    const size_t bytes = std::min(r.piece, r.width - offset);
    unsigned char* to = r.dst + row * r.dst_pitch + offset;
    const unsigned char* from = r.src != nullptr ? r.src + row * r.src_pitch + offset : nullptr;
    if (bytes >= streaming_piece) {
      stream_piece(to, from, bytes, r.fill);
    } else if (from != nullptr) {
      std::memcpy(to, from, bytes);
    } else {
      std::memset(to, r.fill, bytes);
    }
  }
  // The streaming stores are weakly ordered: fence them before the copy reports it is done.
  _mm_sfence();
}

void run_rows(Rows r, size_t rows) {
  if (r.width == 0 || rows == 0) {
    return;
  }
  // Rows that follow one another without a gap are one long row.
  if (r.dst_pitch == r.width && (r.src == nullptr || r.src_pitch == r.width)) {
    r.width *= rows;
    rows = 1;
  }
  const size_t total = r.width * rows;
  const unsigned workers = total < parallel_threshold ? 1 : worker_count();
  if (workers == 1) {
    r.piece = r.width;
    r.pieces = 1;
    copy_items(&r, 0, rows, nullptr);
    return;
  }
  const unsigned long long wanted = pieces_per_worker * workers;
  if (rows >= wanted) {
    r.piece = r.width;
    r.pieces = 1;
    run_parallel(&copy_items, &r, rows, (rows + wanted - 1) / wanted, workers);
    return;
  }
  // Few long rows: each is cut into pieces, 64-byte aligned so no two workers share a cache line.
  const size_t per_row = (wanted + rows - 1) / rows;
  r.piece = ((r.width + per_row - 1) / per_row + 63) / 64 * 64;
  r.pieces = (r.width + r.piece - 1) / r.piece;
  run_parallel(&copy_items, &r, rows * r.pieces, 1, workers);
}

}  // namespace

void copy_rows(unsigned char* dst, size_t dst_pitch, const unsigned char* src, size_t src_pitch, size_t width,
               size_t rows) {
  run_rows(Rows{dst, dst_pitch, src, src_pitch, width, 0, 0, 0}, rows);
}

void fill_bytes(unsigned char* data, size_t bytes, unsigned char value) {
  run_rows(Rows{data, bytes, nullptr, 0, bytes, 0, 0, value}, 1);
}

}  // namespace korvanta::cuda_host
