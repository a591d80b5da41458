# Cross-compiles for 32-bit ARM Linux with hard floating point (armhf: ARMv7, EABI5) with Debian's
# crossbuild-essential-armhf.
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
