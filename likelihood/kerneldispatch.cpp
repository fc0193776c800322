// Which set of down-pass, root, scaler, site-sum and transition-probability
// kernels the slot members call: the widest set that is built in and that
// the processor runs, chosen at program start, or the scalar reference when
// asked for.
#include "likelihood/likelihood.h"

namespace {

const LikeKernelSet scalarSet = {KERNELS_SCALAR, "scalar", CondLikeDownKernel, CondLikeDownKernel_Nuc4,
                                 CondLikeRootKernel, CondLikeRootKernel_Nuc4, ScaleCondLikesKernel, 0,
                                 SiteSumsKernel, TiProbsKernel};

#if CLD_VECTOR_KERNELS
const LikeKernelSet sse2Set = {KERNELS_SSE2,
                               "sse2",
                               CondLikeDownKernel_Sse2,
                               CondLikeDownKernel_Nuc4_Sse2,
                               CondLikeRootKernel_Sse2,
                               CondLikeRootKernel_Nuc4_Sse2,
                               ScaleCondLikesKernel_Sse2,
                               (long long)SIMD_SCRATCH_FLOATS * (long long)sizeof(float),
                               SiteSumsKernel_Sse2,
                               TiProbsKernel_Sse2};
const LikeKernelSet avx2Set = {KERNELS_AVX2,
                               "avx2",
                               CondLikeDownKernel_Avx2,
                               CondLikeDownKernel_Nuc4_Avx2,
                               CondLikeRootKernel_Avx2,
                               CondLikeRootKernel_Nuc4_Avx2,
                               ScaleCondLikesKernel_Avx2,
                               (long long)SIMD_SCRATCH_FLOATS * (long long)sizeof(float),
                               SiteSumsKernel_Avx2,
                               TiProbsKernel_Avx2};
#endif

// The processor runs the instructions of set id (the operating system
// saving their registers, for AVX2).
bool ProcessorRuns(int id)
{
#if CLD_VECTOR_KERNELS
    __builtin_cpu_init();
    if (id == KERNELS_SSE2)
        return __builtin_cpu_supports("sse2");
    if (id == KERNELS_AVX2)
        return __builtin_cpu_supports("avx2");
#endif
    return id == KERNELS_SCALAR;
}

} // namespace

const LikeKernelSet *GetKernelSet(int id)
{
    if (!ProcessorRuns(id))
        return nullptr;
    switch (id) {
    case KERNELS_SCALAR: return &scalarSet;
#if CLD_VECTOR_KERNELS
    case KERNELS_SSE2: return &sse2Set;
    case KERNELS_AVX2: return &avx2Set;
#endif
    default: return nullptr;
    }
}

int BestKernelSet()
{
    for (int id = NUM_KERNEL_SETS - 1; id > KERNELS_SCALAR; id--)
        if (GetKernelSet(id) != nullptr)
            return id;
    return KERNELS_SCALAR;
}

LikeKernelSet likeKernels = *GetKernelSet(BestKernelSet());

int SelectKernelSet(int id)
{
    const LikeKernelSet *set = GetKernelSet(id);
    if (set == nullptr)
        return 1;
    likeKernels = *set;
    return 0;
}

void ForceScalarKernels(int on)
{
    SelectKernelSet(on ? KERNELS_SCALAR : BestKernelSet());
}
