# korvanta_opencv: the OpenCV core, imgproc and imgcodecs libraries as one imported target.
# Debian's OpenCV module packages ship no CMake package file (only libopencv-dev does), so
# the three libraries are found directly.
include_guard(GLOBAL)
find_path(KORVANTA_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc imgcodecs)
  find_library(KORVANTA_OPENCV_${module} opencv_${module} REQUIRED)
endforeach()
add_library(korvanta_opencv INTERFACE IMPORTED GLOBAL)
target_include_directories(korvanta_opencv SYSTEM INTERFACE ${KORVANTA_OPENCV_INCLUDE_DIR})
target_link_libraries(korvanta_opencv INTERFACE ${KORVANTA_OPENCV_imgcodecs} ${KORVANTA_OPENCV_imgproc}
                                                ${KORVANTA_OPENCV_core})
