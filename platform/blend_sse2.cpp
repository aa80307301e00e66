// The colour stage four pixels at a time (SSE2, every x86-64 processor).
#include "platform/blend_kernels.h"
#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The operation set MakeBlendKernels is built on: each member wraps one SSE2 intrinsic over a
// 128-bit register holding four 32-bit pixels or eight 16-bit channels.
struct Sse2 {
  using R = __m128i;
  static constexpr int Lanes = 4;
  static constexpr bool Masked = false; // the ends of rows go pixel by pixel
  static R Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
  static void Store(std::uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
  static R Zero() { return _mm_setzero_si128(); }
  static R Set32(std::uint32_t v) { return _mm_set1_epi32(int(v)); }
  static R Set16(int v) { return _mm_set1_epi16(short(v)); }
  static R Set64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  // Interleaving with zero widens two pixels' bytes to 16-bit channels, so byte-times-weight
  // products can be computed in 16-bit lanes.
  static R Lo8(R a, R zero) { return _mm_unpacklo_epi8(a, zero); }
  static R Hi8(R a, R zero) { return _mm_unpackhi_epi8(a, zero); }
  static R PackU(R a, R b) { return _mm_packus_epi16(a, b); }
  static R PackS(R a, R b) { return _mm_packs_epi16(a, b); }
  static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
  static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
  static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
  template <int K>
  static R Shr16(R a) { return _mm_srli_epi16(a, K); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  // A bitwise choice, so `keep` lanes must be all ones or all zeros, as Gt16 and the compares
  // give.
  static R Select(R keep, R a, R b) { return _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, b)); }
  // 0xFF copies each 64-bit half's top word, the alpha of a widened 0xAARRGGBB pixel, into all
  // four of its channels.
  static R AlphaSpread(R a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
  static R Gt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
  static R AddSat8(R a, R b) { return _mm_adds_epu8(a, b); }
  // movemask yields one bit per byte, so 0xFFFF means all four 32-bit lanes matched.
  static bool AllEqual32(R a, R b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
};

} // namespace

const BlendKernelSet* Sse2BlendKernels() { return MakeBlendKernels<Sse2>("sse2"); }
#else
// Callers get null where the build lacks SSE2 and must choose another kernel set.
const BlendKernelSet* Sse2BlendKernels() { return nullptr; }
#endif
