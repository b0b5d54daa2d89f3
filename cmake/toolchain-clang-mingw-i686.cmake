# Cross build for 32-bit Windows with Debian's clang, for the target of toolchain-mingw-i686.cmake:
# mingw-w64's headers and libraries, the C++ library and start-up files of its -posix GCC (which
# carry std::thread and std::mutex), linked by its GNU linker.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLE i686-w64-mingw32)
set(MINGW_GCC_DIR /usr/lib/gcc/${MINGW_TRIPLE}/12-posix)
set(CMAKE_SYSROOT /usr/${MINGW_TRIPLE})
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-ar)
set(CMAKE_RANLIB ${MINGW_TRIPLE}-ranlib)

# clang looks for that GCC under a version-numbered folder, not "12-posix": its C++ headers are
# named here, and its folder for libstdc++, libgcc and crtbegin.o (the frame registration that
# exceptions need). -pthread brings in winpthreads, which they use; the plug-in's -nostdlib link
# has no use for it.
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${MINGW_GCC_DIR}/include/c++")
string(APPEND CMAKE_CXX_FLAGS_INIT " -stdlib++-isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -B${MINGW_GCC_DIR} -L${MINGW_GCC_DIR}")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " --start-no-unused-arguments -pthread --end-no-unused-arguments")
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${CMAKE_EXE_LINKER_FLAGS_INIT})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-link)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/clang-mingw-link)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and build-time tools run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
