// The pixel kernels for x86-64-v4 processors (built with -march=x86-64-v4).
#define KELMO_LEVEL_SET v4
#include "platform/pixel/KernelLevel.inc"
