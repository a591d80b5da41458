# Cross-compiles for 64-bit ARM Linux (arm64) with Debian's crossbuild-essential-arm64.
set(CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
