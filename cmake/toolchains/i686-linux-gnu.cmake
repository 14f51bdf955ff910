# 32-bit x86 Linux with the host compiler's multilib; the tests run natively
# where the kernel runs 32-bit programs, under qemu elsewhere. The kernel
# headers of the host serve (asm/ is linked in by scripts/cross_test.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_C_FLAGS_INIT "-m32")
if(DEFINED ENV{VELKOR_I386_EMULATOR})
  set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{VELKOR_I386_EMULATOR})
endif()
