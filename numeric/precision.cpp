// The precision of double arithmetic in the builds that compute with the x87
// unit.
#include "numeric/numeric.h"

#if (defined(__x86_64__) || defined(__i386__)) && __FLT_EVAL_METHOD__ != 0
#include <fpu_control.h>
#define CLD_X87_ARITHMETIC 1
#endif

void SetDoublePrecision()
{
#ifdef CLD_X87_ARITHMETIC
    fpu_control_t word;
    _FPU_GETCW(word);
    word = (fpu_control_t)((word & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    _FPU_SETCW(word);
#endif
}
