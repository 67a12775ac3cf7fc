// The pixel kernels for x86-64-v3 processors (built with -march=x86-64-v3).
#define KELMO_LEVEL_SET v3
#include "platform/pixel/KernelLevel.inc"
