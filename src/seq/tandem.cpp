#include "seq/tandem.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/budget.h"
#include "core/fail.h"

namespace {

// The method's published defaults: a repeat starts with probability 0.005
// per letter, shared over the periods with weights 0.9^(k-1), and ends
// with probability 0.05 per letter; letters at a posterior of at least
// one half are masked.
constexpr double kRepeatStart = 0.005;
constexpr double kPeriodDecay = 0.9;
constexpr double kRepeatEnd = 0.05;
constexpr float kMaskPosterior = 0.5f;

// Letters per checkpoint of the forward pass: the backward pass recomputes
// one block at a time, so memory stays small for chromosomes of any size.
constexpr int64_t kBlock = 8192;
constexpr uint8_t kOther = 4;
constexpr uint8_t kOutside = 5;

uint8_t letter_class(uint8_t code) {
  const uint8_t c = code & 15;
  if (c < 4) return c;
  return c == 7 ? 3 : kOther;  // U as T
}

// Forward values after a letter: the repeat states and the background
// unnormalised, `total` their sum, by which the next step divides.
struct Forward {
  float repeat[kTandemStates];
  float background;
  float repeat_sum;
  float total;
};

// Sum of 8 lanes in one fixed order, the one of the vector code below.
inline float lane_sum(const float* a) {
  const float t0 = a[0] + a[4], t1 = a[1] + a[5], t2 = a[2] + a[6], t3 = a[3] + a[7];
  return (t0 + t2) + (t1 + t3);
}

// One letter of the forward pass over the repeat states: new = (start *
// fb + stay * old) * ratio; returns the sum of the new values. `back` holds
// the letter classes one period back, period 1 first.
float forward_plain(float* u, const uint8_t* back, const float* row, const float* start, float fb,
                    float stay) {
  float acc[8] = {};
  for (int32_t v = 0; v < kTandemStates; v += 8)
    for (int l = 0; l < 8; ++l) {
      const float nu = (start[v + l] * fb + stay * u[v + l]) * row[back[v + l]];
      u[v + l] = nu;
      acc[l] += nu;
    }
  return lane_sum(acc);
}

// One letter of the backward pass: w = ratio * b; returns the sum of
// start * w, and b becomes (leave + stay * w) * live, live being 0 for the
// padding states, whose values would otherwise grow without bound along a
// repeat and turn the sum into infinity times 0.
float backward_plain(float* b, const uint8_t* back, const float* row, const float* start,
                     const float* live, float leave, float stay) {
  float acc[8] = {};
  for (int32_t v = 0; v < kTandemStates; v += 8)
    for (int l = 0; l < 8; ++l) {
      const float w = row[back[v + l]] * b[v + l];
      acc[l] += start[v + l] * w;
      b[v + l] = (leave + stay * w) * live[v + l];
    }
  return lane_sum(acc);
}

// The same operations in the same order on 8 lanes (no fused multiply-add,
// so both give the same bits).
__attribute__((target("avx2"))) inline float lane_sum_avx2(__m256 acc) {
  const __m128 t = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
  const __m128 s = _mm_add_ps(t, _mm_movehl_ps(t, t));
  return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 1)));
}

__attribute__((target("avx2"))) inline __m256 ratios_avx2(__m256 row, const uint8_t* back) {
  const __m256i idx =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(back)));
  return _mm256_permutevar8x32_ps(row, idx);
}

__attribute__((target("avx2"))) float forward_avx2(float* u, const uint8_t* back,
                                                   const float* row, const float* start,
                                                   float fb, float stay) {
  const __m256 r = _mm256_loadu_ps(row), vf = _mm256_set1_ps(fb), vs = _mm256_set1_ps(stay);
  __m256 acc = _mm256_setzero_ps();
  for (int32_t v = 0; v < kTandemStates; v += 8) {
    const __m256 in = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(start + v), vf),
                                    _mm256_mul_ps(vs, _mm256_loadu_ps(u + v)));
    const __m256 nu = _mm256_mul_ps(in, ratios_avx2(r, back + v));
    _mm256_storeu_ps(u + v, nu);
    acc = _mm256_add_ps(acc, nu);
  }
  return lane_sum_avx2(acc);
}

__attribute__((target("avx2"))) float backward_avx2(float* b, const uint8_t* back,
                                                    const float* row, const float* start,
                                                    const float* live, float leave,
                                                    float stay) {
  const __m256 r = _mm256_loadu_ps(row), vl = _mm256_set1_ps(leave), vs = _mm256_set1_ps(stay);
  __m256 acc = _mm256_setzero_ps();
  for (int32_t v = 0; v < kTandemStates; v += 8) {
    const __m256 w = _mm256_mul_ps(ratios_avx2(r, back + v), _mm256_loadu_ps(b + v));
    acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(start + v), w));
    const __m256 nb = _mm256_add_ps(vl, _mm256_mul_ps(vs, w));
    _mm256_storeu_ps(b + v, _mm256_mul_ps(nb, _mm256_loadu_ps(live + v)));
  }
  return lane_sum_avx2(acc);
}

using ForwardFn = float (*)(float*, const uint8_t*, const float*, const float*, float, float);
using BackwardFn = float (*)(float*, const uint8_t*, const float*, const float*, const float*,
                             float, float);

struct Kernels {
  ForwardFn forward;
  BackwardFn backward;
};

Kernels kernels(TandemKernel choice) {
  if (choice == TandemKernel::best && __builtin_cpu_supports("avx2"))
    return {forward_avx2, backward_avx2};
  return {forward_plain, backward_plain};
}

// Classes of the letters top, top - 1, ... (kOutside before the start):
// the period-k letter of position q is back[top - q + k].
void fill_back(const uint8_t* letters, int64_t n, int64_t top, int64_t count, uint8_t* back) {
  for (int64_t j = 0; j < count; ++j) {
    const int64_t q = top - j;
    back[j] = q >= 0 && q < n ? letter_class(letters[q]) : kOutside;
  }
}

void forward_step(const TandemModel& m, const Kernels& k, Forward* f, const uint8_t* back,
                  uint8_t cls) {
  const float inv = 1.0f / f->total;
  const float fb = f->background * inv;
  const float background = m.stay_background * fb + m.end_repeat * (f->repeat_sum * inv);
  f->repeat_sum = k.forward(f->repeat, back, m.ratio[cls], m.start, fb, m.stay_repeat * inv);
  f->background = background;
  f->total = background + f->repeat_sum;
}

// Mask registry: read by the workers, written before they start.
struct SeedView {
  const uint8_t* from;
  int64_t size;
  const uint64_t* bits;
};
constexpr int kMaxViews = 4;  // first file, second file, reverse strand
SeedView gv_seed_views[kMaxViews];
int gv_seed_view_count = 0;

// The posterior pass; put(i) for every masked letter i, the last first.
template <class Put>
int64_t tandem_mask(const TandemModel& m, const uint8_t* letters, int64_t n, TandemKernel kernel,
                    const Put& put);

}  // namespace

int64_t gv_repeat_masked[2] = {0, 0};

TandemModel MakeTandemModel(const int32_t* const* substitution, double lambda,
                            const double frequency[4]) {
  TandemModel m;
  for (int y = 0; y < 4; ++y) {
    double z = 0.0;
    for (int x = 0; x < 4; ++x) z += frequency[x] * std::exp(lambda * substitution[x][y]);
    for (int x = 0; x < 4; ++x)
      m.ratio[x][y] = z > 0 ? (float)(std::exp(lambda * substitution[x][y]) / z) : 1.0f;
  }
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 5; ++y)
      if (x >= 4 || y >= 4) m.ratio[x][y] = 1.0f;  // other letters: as the background
  double weights = 0.0;
  for (int32_t k = 0; k < kTandemMaxPeriod; ++k) weights += std::pow(kPeriodDecay, k);
  for (int32_t k = 0; k < kTandemMaxPeriod; ++k) {
    m.start[k] = (float)(kRepeatStart * std::pow(kPeriodDecay, k) / weights);
    m.live[k] = 1.0f;
  }
  m.stay_background = (float)(1.0 - kRepeatStart);
  m.stay_repeat = (float)(1.0 - kRepeatEnd);
  m.end_repeat = (float)kRepeatEnd;
  return m;
}

int64_t TandemMask(const TandemModel& m, const uint8_t* letters, int64_t n, uint8_t* mask,
                   TandemKernel kernel) {
  if (n > 0) std::memset(mask, 0, (size_t)n);
  return tandem_mask(m, letters, n, kernel, [mask](int64_t i) { mask[i] = 1; });
}

namespace {

template <class Put>
int64_t tandem_mask(const TandemModel& m, const uint8_t* letters, int64_t n, TandemKernel kernel,
                    const Put& put) {
  if (n <= 0) return 0;
  const Kernels k = kernels(kernel);
  const int64_t blocks = (n + kBlock - 1) / kBlock;
  const int64_t back_size = kBlock + kTandemStates + 1;
  std::vector<Forward> saved((size_t)blocks);
  std::vector<uint8_t> back((size_t)back_size);
  Forward f{};
  f.background = 1.0f;
  f.total = 1.0f;
  // Forward pass, keeping the values at the start of each block.
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t i0 = b * kBlock, i1 = std::min(n, i0 + kBlock);
    saved[(size_t)b] = f;
    fill_back(letters, n, i1, back_size, back.data());
    for (int64_t i = i0; i < i1; ++i) forward_step(m, k, &f, &back[i1 - i + 1], back[i1 - i]);
  }
  // Backward pass, block by block from the end, each block's forward
  // values recomputed from its checkpoint.
  std::vector<float> background((size_t)kBlock), total((size_t)kBlock);
  float b_repeat[kTandemStates];
  float b_background = 1.0f;
  float next_total = 1.0f;  // total of the letter after the block
  int64_t masked = 0;
  for (int64_t b = blocks - 1; b >= 0; --b) {
    const int64_t i0 = b * kBlock, i1 = std::min(n, i0 + kBlock);
    f = saved[(size_t)b];
    fill_back(letters, n, i1, back_size, back.data());
    for (int64_t i = i0; i < i1; ++i) {
      forward_step(m, k, &f, &back[i1 - i + 1], back[i1 - i]);
      background[(size_t)(i - i0)] = f.background / f.total;
      total[(size_t)(i - i0)] = f.total;
    }
    for (int64_t i = i1 - 1; i >= i0; --i) {
      if (i == n - 1) {
        std::copy(m.live, m.live + kTandemStates, b_repeat);
        b_background = 1.0f;
      } else {
        // Letter i + 1 moves the backward values to letter i.
        const float t = i + 1 < i1 ? total[(size_t)(i + 1 - i0)] : next_total;
        const float inv = 1.0f / t;
        const int64_t q = i + 1;
        const float into = k.backward(b_repeat, &back[i1 - q + 1], m.ratio[back[i1 - q]],
                                      m.start, m.live, m.end_repeat * b_background * inv,
                                      m.stay_repeat * inv);
        b_background = (m.stay_background * b_background + into) * inv;
      }
      const bool in_repeat = background[(size_t)(i - i0)] * b_background <= 1.0f - kMaskPosterior;
      if (in_repeat) put(i);
      masked += in_repeat;
    }
    next_total = total[0];
  }
  return masked;
}

}  // namespace

uint64_t* MaskBits(const SeqData& seq, const TandemModel& model, int32_t threads,
                   int64_t* masked) {
  const size_t words = (size_t)(std::max<int64_t>(seq.size, 0) + 63) / 64 + 1;
  uint64_t* bits = static_cast<uint64_t*>(xcalloc(words, sizeof(uint64_t), "seed_mask",
                                                  "MaskTandemRepeats()"));
  const int32_t chunks = seq.nbchunks;
  std::vector<int64_t> counts((size_t)std::max(chunks, 1), 0);
  std::atomic<int32_t> next{0};  // relaxed: only hands out chunk numbers
  auto work = [&]() {
    for (int32_t c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
      const int64_t start = seq.chunkstart[c], len = seq.chunksize[c];
      // A word may hold the ends of two chunks masked on two threads.
      counts[(size_t)c] = tandem_mask(model, seq.data + start, len, TandemKernel::best,
                                      [bits, start](int64_t i) {
                                        const uint64_t b = (uint64_t)(start + i);
                                        std::atomic_ref<uint64_t>(bits[b >> 6])
                                            .fetch_or((uint64_t)1 << (b & 63),
                                                      std::memory_order_relaxed);
                                      });
    }
  };
  BudgetRun(std::min(threads, chunks), [&](int64_t) { work(); });
  *masked = 0;
  for (int64_t c : counts) *masked += c;
  return bits;
}

uint64_t* ReverseMaskBits(const uint64_t* bits, const SeqData& seq) {
  const size_t words = (size_t)(std::max<int64_t>(seq.size, 0) + 63) / 64 + 1;
  uint64_t* rev = static_cast<uint64_t*>(xcalloc(words, sizeof(uint64_t), "seed_mask_rev",
                                                 "MaskTandemRepeats()"));
  for (int32_t c = 0; c < seq.nbchunks; ++c) {
    const int64_t s = seq.chunkstart[c], e = s + seq.chunksize[c];
    // Letter s + i of the chunk is letter e - 1 - i of its reverse complement.
    for (int64_t w = s >> 6; w <= (e - 1) >> 6 && s < e; ++w) {
      uint64_t x = bits[w];
      if (w == s >> 6) x &= ~(uint64_t)0 << (s & 63);
      if (w == (e - 1) >> 6 && ((e - 1) & 63) != 63) x &= ((uint64_t)1 << ((e - 1) & 63) << 1) - 1;
      for (; x; x &= x - 1) {
        const int64_t p = w * 64 + __builtin_ctzll(x), r = s + e - 1 - p;
        rev[r >> 6] |= (uint64_t)1 << (r & 63);
      }
    }
  }
  return rev;
}

void AddSeedMask(const uint8_t* from, int64_t size, const uint64_t* bits) {
  if (gv_seed_view_count < kMaxViews) gv_seed_views[gv_seed_view_count++] = {from, size, bits};
}

SeedMask SeedMaskOf(const uint8_t* letters) {
  const std::less<const uint8_t*> before;
  for (int i = 0; i < gv_seed_view_count; ++i) {
    const SeedView& v = gv_seed_views[i];
    if (!before(letters, v.from) && before(letters, v.from + v.size))
      return {v.bits, letters - v.from};
  }
  return {};
}

bool SeedMask::any(int64_t i, int64_t n) const {
  if (!bits || n <= 0) return false;
  int64_t b = at + i;
  const int64_t e = b + n;
  while (b < e) {
    const int64_t w = b >> 6, lo = b & 63, hi = std::min<int64_t>(64, lo + (e - b));
    uint64_t x = bits[w] >> lo;
    if (hi - lo < 64) x &= ((uint64_t)1 << (hi - lo)) - 1;
    if (x) return true;
    b += hi - lo;
  }
  return false;
}
