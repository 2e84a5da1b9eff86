#pragma once
// The one CUDA header of the GPU back end: the real toolkit's driver and runtime APIs when the build
// uses the CUDA toolkit, otherwise the CPU stand-in that declares the same names.

#if KORVANTA_CUDA_TOOLKIT
#include <cuda.h>
#include <cuda_runtime.h>
#else
#include <korvanta/cuda_host/api.h>
#endif
