# Flags for our own code. Third-party code (GoogleTest) is built without them.

# The Linux build ships and benchmarks what the Windows release ships: full optimisation,
# here with debug information kept.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O3 -g -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O3 -g -DNDEBUG" CACHE STRING "" FORCE)

# The engine's arithmetic is exact single precision in the written order: no fast-math and
# no fused multiply-add contraction, so both compilers produce the same samples.
add_compile_options(-ffp-contract=off -fno-fast-math)
# The engine's 256-bit forms share templates with the 128-bit ones; those templates are
# always inlined, so the note that 256-bit values change the calling convention of functions
# built without AVX never concerns a real call.
add_compile_options(-Wno-psabi)

if(WIN32)
    # Ship a DLL that imports only system libraries.
    add_link_options(-static -static-libgcc -static-libstdc++)
    # The Win64 stack is 16-byte aligned and GCC does not realign it for the 32-byte values
    # of the AVX2 code paths, so a spilled value must not be moved with an instruction that
    # faults on 16-byte alignment. The unaligned moves cost the same on aligned data.
    add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()

set(VZ_SANITIZER "" CACHE STRING "address | thread | empty")
if(VZ_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VZ_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Warnings are errors in our code only.
function(vz_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
        -Wcast-align -Wunused -Woverloaded-virtual -Wdouble-promotion -Werror)
endfunction()
