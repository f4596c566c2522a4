// The vector kernels compiled for AVX2 processors: the same operations in
// their three-operand encoding, which needs none of the register copies of
// the two-operand one. Same samples and records; a few percent faster.
#define VECTOR_KERNEL(name) name##Wide
#include "EnhanceKernelVector.cpp"
