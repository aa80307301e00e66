// The colour stage eight pixels at a time. Built with AVX2 enabled for this
// file alone; blend_row.cpp calls it only on processors that have AVX2.
// Nothing here may be shared with other files (no inline library code), as
// it would carry AVX2 instructions with it.
#include "platform/blend_kernels.h"
#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct Avx2 {
  using R = __m256i;
  static constexpr int Lanes = 8;
  static constexpr bool Masked = true;
  static R Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
  static void Store(std::uint32_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
  static R TailMask(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  static R LoadMasked(const std::uint32_t* p, R m) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m); }
  static void StoreMasked(std::uint32_t* p, R m, R v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v); }
  static R Zero() { return _mm256_setzero_si256(); }
  static R Set32(std::uint32_t v) { return _mm256_set1_epi32(int(v)); }
  static R Set16(int v) { return _mm256_set1_epi16(short(v)); }
  static R Set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static R Lo8(R a, R zero) { return _mm256_unpacklo_epi8(a, zero); }
  static R Hi8(R a, R zero) { return _mm256_unpackhi_epi8(a, zero); }
  static R PackU(R a, R b) { return _mm256_packus_epi16(a, b); }
  static R PackS(R a, R b) { return _mm256_packs_epi16(a, b); }
  static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
  static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
  template <int K>
  static R Shr16(R a) { return _mm256_srli_epi16(a, K); }
  static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  static R And(R a, R b) { return _mm256_and_si256(a, b); }
  static R Select(R keep, R a, R b) { return _mm256_blendv_epi8(b, a, keep); }
  static R AlphaSpread(R a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
  static R Gt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
  static R AddSat8(R a, R b) { return _mm256_adds_epu8(a, b); }
  static bool AllEqual32(R a, R b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
};

} // namespace

const BlendKernelSet* Avx2BlendKernels() { return MakeBlendKernels<Avx2>("avx2"); }
#else
const BlendKernelSet* Avx2BlendKernels() { return nullptr; }
#endif
