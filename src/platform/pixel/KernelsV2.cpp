// The pixel kernels for x86-64-v2 processors (built with -march=x86-64-v2).
#define KELMO_LEVEL_SET v2
#include "platform/pixel/KernelLevel.inc"
