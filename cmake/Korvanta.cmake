# Shared build helpers.

# Warnings for the project's own targets.
function(korvanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# Two faults of rapidjson 1.1.0 that clang sees: GenericStringRef's assignment operator assigns
# to const members (g++ never looks at it, clang 19 rejects it), and the parse stack's growth
# test adds an offset to a null pointer (UndefinedBehaviorSanitizer stops there). For clang, a
# copy of the installed headers, mended as rapidjson itself later did, is searched first.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_path(KORVANTA_RAPIDJSON_INCLUDE rapidjson/document.h)
  set(_korvanta_dir "${CMAKE_BINARY_DIR}/rapidjson-clang")
  if(KORVANTA_RAPIDJSON_INCLUDE AND NOT EXISTS "${_korvanta_dir}/rapidjson/document.h")
    file(COPY "${KORVANTA_RAPIDJSON_INCLUDE}/rapidjson" DESTINATION "${_korvanta_dir}")
    foreach(mend IN ITEMS
        "document.h|GenericStringRef& operator=(const GenericStringRef& rhs) { s = rhs.s\\; length = rhs.length\\; }|GenericStringRef& operator=(const GenericStringRef& rhs) = delete\\;"
        "internal/stack.h|stackTop_ + sizeof(T) * count > stackEnd_|static_cast<std::ptrdiff_t>(sizeof(T) * count) > (stackEnd_ - stackTop_)")
      string(REPLACE "|" ";" mend "${mend}")
      list(GET mend 0 file)
      list(GET mend 1 bad)
      list(GET mend 2 good)
      file(READ "${_korvanta_dir}/rapidjson/${file}" text)
      string(REPLACE "${bad}" "${good}" text "${text}")
      file(WRITE "${_korvanta_dir}/rapidjson/${file}" "${text}")
    endforeach()
  endif()
  if(EXISTS "${_korvanta_dir}/rapidjson/document.h")
    include_directories(BEFORE SYSTEM "${_korvanta_dir}")
  endif()
endif()

if(KORVANTA_SANITIZE)
  string(REPLACE ";" "," _korvanta_san "${KORVANTA_SANITIZE}")
  add_compile_options(-fsanitize=${_korvanta_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_korvanta_san})
endif()

# RapidJSON's parse flags for every translation unit (cereal would otherwise turn on its
# full-precision number parser): the iterative parser, NaN and the infinities.
add_compile_definitions("RAPIDJSON_PARSE_DEFAULT_FLAGS=kParseIterativeFlag|kParseNanAndInfFlag")

if(KORVANTA_DEBUG_LOG)
  add_compile_definitions(KORVANTA_DEBUG_LOG=1)
endif()

# korvanta_library(NAME [STATIC|SHARED] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A subsystem library with its public headers under <folder>/include.
function(korvanta_library name)
  cmake_parse_arguments(ARG "STATIC;SHARED;INTERFACE" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  korvanta_warnings(${name})
endfunction()

# korvanta_test(NAME LABEL label SOURCES ... [DEPS ...])
# One GoogleTest executable, registered with ctest and labelled by subsystem. Tests run the CUDA
# stand-in in its strict mode (checked texel accesses, fresh device memory filled with NaN).
function(korvanta_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
  korvanta_warnings(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "KORVANTA_CUDA_STRICT=1"
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvanta_test_in_bundle(TARGET)
# Places a test executable inside a bundle of its own, with the built kernel module as the bundle's
# Contents/Resources/default.fatbin, so that code looking for the module from its binary finds it.
function(korvanta_test_in_bundle target)
  set(bundle ${CMAKE_CURRENT_BINARY_DIR}/${target}.ofx.bundle)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bundle}/Contents/Linux-x86-64)
  add_dependencies(${target} korvanta_module_fatbin)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:korvanta_module_fatbin>
            ${bundle}/Contents/Resources/default.fatbin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:korvanta_module_fatbin_x86_64_v3>
            ${bundle}/Contents/Resources/default.fatbin.x86-64-v3)
endfunction()

# The C++ standard of kernel sources, for nvcc and the host compiler alike, so that code valid for
# one is valid for the other.
set(KORVANTA_MODULE_CXX_STANDARD 20)

# korvanta_kernel_module(TARGET SOURCES...)
# A kernel module for the CPU stand-in: the .cu sources compiled as C++ into a shared object that
# cuModuleLoad opens, built twice: for baseline x86-64 (TARGET, <name>.fatbin) and for x86-64-v3
# (AVX2, FMA, F16C; TARGET_x86_64_v3, <name>.fatbin.x86-64-v3 beside it), of which the stand-in
# loads the second on processors that have those instructions. Floating-point contraction is off
# in both, so that both give the same pixels. Vector maths of loops the compiler vectorises come
# from glibc's libmvec (omp declare simd). A GPU neither sets errno nor traps on floating-point
# exceptions; without them the compiler keeps rounding and square roots inline instead of calling
# the C library.
function(korvanta_kernel_module target)
  set_source_files_properties(${ARGN} PROPERTIES LANGUAGE CXX COMPILE_OPTIONS "-xc++")
  foreach(variant IN ITEMS baseline v3)
    if(variant STREQUAL "baseline")
      set(name ${target})
      set(suffix .fatbin)
      set(arch -march=x86-64)
    else()
      set(name ${target}_x86_64_v3)
      set(suffix .fatbin.x86-64-v3)
      set(arch -march=x86-64-v3)
    endif()
    add_library(${name} MODULE ${ARGN})
    target_include_directories(${name} PRIVATE
      ${PROJECT_SOURCE_DIR}/module/include ${PROJECT_SOURCE_DIR}/gpu/include ${PROJECT_SOURCE_DIR}/platform/cuda/include)
    target_link_libraries(${name} PRIVATE korvanta_cuda_module_entry mvec m)
    target_compile_options(${name} PRIVATE -O3 ${arch} -ffp-contract=off -fno-math-errno -fno-trapping-math -fopenmp-simd
      # clang reports each simd loop it leaves scalar (those that call a kernel body).
      $<$<CXX_COMPILER_ID:Clang>:-Wno-pass-failed>)
    target_compile_definitions(${name} PRIVATE KORVANTA_MODULE_SIMD=1)
    if(KORVANTA_FUZZ)
      # The fuzzers are about the parsers: the module's kernels are built plain, which is quicker.
      target_compile_options(${name} PRIVATE -fno-sanitize=all)
      target_link_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ${suffix} OUTPUT_NAME ${target}
      CXX_STANDARD ${KORVANTA_MODULE_CXX_STANDARD} CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    korvanta_warnings(${name})
  endforeach()
  # Whatever depends on the module gets both.
  add_dependencies(${target} ${target}_x86_64_v3)
endfunction()
