// The colour stage sixteen pixels at a time, the ends of rows through mask
// registers. Built with AVX-512 (F and BW) enabled for this file alone;
// blend_row.cpp calls it only on processors that have both. Nothing here may
// be shared with other files (no inline library code), as it would carry
// AVX-512 instructions with it.
#include "platform/blend_kernels.h"
#if defined(__AVX512F__) && defined(__AVX512BW__)
#include <immintrin.h>

namespace {

struct Avx512 {
  using R = __m512i;
  static constexpr int Lanes = 16;
  static constexpr bool Masked = true;
  static R Load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
  static void Store(std::uint32_t* p, R v) { _mm512_storeu_si512(p, v); }
  static __mmask16 TailMask(int n) { return __mmask16((1u << n) - 1); }
  static R LoadMasked(const std::uint32_t* p, __mmask16 m) { return _mm512_maskz_loadu_epi32(m, p); }
  static void StoreMasked(std::uint32_t* p, __mmask16 m, R v) { _mm512_mask_storeu_epi32(p, m, v); }
  static R Zero() { return _mm512_setzero_si512(); }
  static R Set32(std::uint32_t v) { return _mm512_set1_epi32(int(v)); }
  static R Set16(int v) { return _mm512_set1_epi16(short(v)); }
  static R Set64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  static R Lo8(R a, R zero) { return _mm512_unpacklo_epi8(a, zero); }
  static R Hi8(R a, R zero) { return _mm512_unpackhi_epi8(a, zero); }
  static R PackU(R a, R b) { return _mm512_packus_epi16(a, b); }
  static R PackS(R a, R b) { return _mm512_packs_epi16(a, b); }
  static R Mul16(R a, R b) { return _mm512_mullo_epi16(a, b); }
  static R Add16(R a, R b) { return _mm512_add_epi16(a, b); }
  static R Sub16(R a, R b) { return _mm512_sub_epi16(a, b); }
  template <int K>
  static R Shr16(R a) { return _mm512_srli_epi16(a, K); }
  static R Or(R a, R b) { return _mm512_or_si512(a, b); }
  static R And(R a, R b) { return _mm512_and_si512(a, b); }
  static R Select(R keep, R a, R b) { return _mm512_mask_blend_epi8(_mm512_movepi8_mask(keep), b, a); }
  static R AlphaSpread(R a) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(a, 0xFF), 0xFF); }
  static R Gt16(R a, R b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
  static R AddSat8(R a, R b) { return _mm512_adds_epu8(a, b); }
  static bool AllEqual32(R a, R b) { return _mm512_cmpeq_epi32_mask(a, b) == 0xFFFF; }
};

} // namespace

const BlendKernelSet* Avx512BlendKernels() { return MakeBlendKernels<Avx512>("avx512"); }
#else
const BlendKernelSet* Avx512BlendKernels() { return nullptr; }
#endif
