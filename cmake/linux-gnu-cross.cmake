# What the tool chains for Linux on another architecture share (aarch64-linux-gnu.cmake,
# arm-linux-gnueabihf.cmake), each of which sets CROSS_TRIPLET, the GNU name of its target, and
# CMAKE_SYSTEM_PROCESSOR, the processor's name in qemu's (qemu-PROCESSOR runs its programs), first:
# Debian's crossbuild-essential compilers for it. The programs run under user-mode qemu
# (tests/CMakeLists.txt), called explicitly.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)

# The target's headers and libraries are those that come with the cross-compiler.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
