#pragma once
// CUDA's vector types (float2, float4, ...) and their make_* constructors for host structures whose
// values kernels receive: the toolkit's own with the CUDA toolkit, the stand-in's otherwise.

#if KORVANTA_CUDA_TOOLKIT
#include <vector_functions.h>
#include <vector_types.h>
#else
#include <korvanta/cuda_host/vector_types.h>
#endif
