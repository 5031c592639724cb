# Cross build for Windows with Debian's mingw-w64 compilers: x86_64 unless
# FAS_WINDOWS_ARCH says i686. The -posix variants are needed: GCC 12's
# default win32 thread model has no std::mutex.
if(NOT FAS_WINDOWS_ARCH)
    set(FAS_WINDOWS_ARCH x86_64)
endif()
if(NOT FAS_WINDOWS_ARCH MATCHES "^(x86_64|i686)$")
    message(FATAL_ERROR "FAS_WINDOWS_ARCH is x86_64 or i686, not ${FAS_WINDOWS_ARCH}")
endif()
# CMake's compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FAS_WINDOWS_ARCH)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${FAS_WINDOWS_ARCH})
set(CMAKE_C_COMPILER ${FAS_WINDOWS_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${FAS_WINDOWS_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${FAS_WINDOWS_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FAS_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static executables run under Wine without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
