# The release build, as the Debian package ships it and as the tests run it:
# cmake -C packaging/release.cmake -S . -B TREE
# Debian's hardening (checked libc calls, stack protector, relocations made
# read-only at start); none of it touches floating point.
set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS "-D_FORTIFY_SOURCE=2 -fstack-protector-strong" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS "-Wl,-z,relro -Wl,-z,now" CACHE STRING "" FORCE)
set(CALC_PACKAGE ON CACHE BOOL "" FORCE)
# cpack builds nothing itself: the tree is built before it packs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON CACHE BOOL "" FORCE)
