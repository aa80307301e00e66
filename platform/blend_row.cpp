// The colour stage's entry points: the kernel set of the widest instruction
// set this processor runs (blend_kernels.h), and the one-pixel reference.
#include "platform/blend_row.h"
#include "platform/blend_kernels.h"
#include <string_view>

namespace {

//---- the reference, pixel by pixel ----------------------------------------------

template <int Mode, bool White>
void BlendRowScalar(std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  for (int i = 0; i < n; ++i) PutPixel(Mode, dst[i], src[i], shade);
}

// Each run is filled pixel by pixel through the same PutWeighted that the wide kernels must match.
template <int Mode>
void FillRunsScalar(const FillRun* runs, int count, const FillColour& colour) {
  for (int r = 0; r < count; ++r)
    for (int i = 0; i < runs[r].n; ++i) PutWeighted(Mode, runs[r].dst[i], colour.rgb, colour.weight);
}

const BlendKernelSet ScalarKernels = {
    "scalar",
    {{BlendRowScalar<0, false>, BlendRowScalar<0, true>},
     {BlendRowScalar<1, false>, BlendRowScalar<1, true>},
     {BlendRowScalar<2, false>, BlendRowScalar<2, true>},
     {BlendRowScalar<3, false>, BlendRowScalar<3, true>}},
    {FillRunsScalar<0>, FillRunsScalar<1>, FillRunsScalar<2>, FillRunsScalar<3>}};

//---- which set runs ---------------------------------------------------------------

bool ProcessorHas(const char* what) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  const std::string_view w(what);
  // The AVX-512 set needs both F and BW.
  if (w == "avx512") return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (w == "avx2") return __builtin_cpu_supports("avx2");
  return w == "sse2" && __builtin_cpu_supports("sse2");
#else
  (void)what;
  // Off GCC on x86, no vector set counts as runnable, so only the scalar set is used.
  return false;
#endif
}

struct Kernels {
  const BlendKernelSet* usable[4] = {}; // the reference first, then narrow to wide
  int count = 0;
  const BlendKernelSet* active = &ScalarKernels;
  Kernels() {
    usable[count++] = &ScalarKernels;
    // Sets are appended in order from narrow to wide, and only when they were compiled in and the
    // processor runs the set named. This makes the last usable set the widest one.
    for (const BlendKernelSet* set : {Sse2BlendKernels(), Avx2BlendKernels(), Avx512BlendKernels()})
      if (set && ProcessorHas(set->name)) usable[count++] = set;
    active = usable[count - 1];
  }
};

Kernels& TheKernels() {
  static Kernels kernels;
  return kernels;
}

} // namespace

int BlendKernelCount() { return TheKernels().count; }

const char* BlendKernelName(int k) {
  // An index out of range gives an empty name.
  return k >= 0 && k < TheKernels().count ? TheKernels().usable[k]->name : "";
}

void UseBlendKernels(int k) {
  Kernels& kernels = TheKernels();
  // Any index out of range, -1 included, selects the widest set.
  kernels.active = kernels.usable[k >= 0 && k < kernels.count ? k : kernels.count - 1];
}

void BlendRow(int mode, std::uint32_t* dst, const std::uint32_t* src, int n, const Shade& shade) {
  // `mode & 3` keeps the index inside the four modes. White texels take the kernel that skips
  // tinting.
  if (n > 0) TheKernels().active->blendRow[mode & 3][shade.white ? 1 : 0](dst, src, n, shade);
}

void FillRuns(int mode, const FillRun* runs, int count, const FillColour& colour) {
  // Alpha test writes only where the weight is at least 128. For example, drawing alpha 128 gives
  // Weight(255, 128) = 127, so nothing would be drawn.
  if (mode == 1 && colour.weight < 128) return; // nothing passes the test
  if (count > 0) TheKernels().active->fillRuns[mode & 3](runs, count, colour);
}

FillColour MakeFillColour(const Shade& shade) {
  // Tinting opaque white gives the tint itself. At drawing alpha 256 the weight is (255 * 256 >>
  // 8) + 1 = 256, which is full coverage.
  return FillColour{Tint(0xFFFFFFFFu, shade), Weight(255, shade.alpha)};
}

void PutFill(int mode, std::uint32_t& dst, const FillColour& colour) { PutWeighted(mode, dst, colour.rgb, colour.weight); }
