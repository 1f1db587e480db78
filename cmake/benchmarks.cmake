# vz_add_benchmark(NAME SOURCES src... [LIBS lib...])
#   One benchmark executable. Natively it links Debian's Google Benchmark; the Windows build
#   has no such package and links our own compatible layer (bench/shim), which covers the
#   part of the interface our suites use. The sources do not define main().
#
# The target run-benchmarks builds and runs them all, through the Wine launcher in the
# Windows build. Benchmarks are not tests: ctest never runs them.
include_guard(GLOBAL)

option(VZ_BENCHMARK_SHIM "Use our own benchmark layer instead of Google Benchmark" ${WIN32})

if(VZ_BENCHMARK_SHIM)
    add_subdirectory(${CMAKE_SOURCE_DIR}/bench/shim ${CMAKE_BINARY_DIR}/bench/shim)
    set(VZ_BENCHMARK_MAIN vz_benchmark_shim_main)
else()
    find_package(benchmark REQUIRED)
    set(VZ_BENCHMARK_MAIN benchmark::benchmark_main)
endif()

function(vz_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${VZ_BENCHMARK_MAIN})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    vz_warnings(${name})

    get_property(names GLOBAL PROPERTY VZ_BENCHMARKS)
    if(NOT names)
        cmake_language(DEFER CALL vz_add_benchmark_runner)
    endif()
    set_property(GLOBAL APPEND PROPERTY VZ_BENCHMARKS ${name})
endfunction()

# One target that runs every benchmark in turn (never side by side: they would time each
# other), after the directory has added them all.
function(vz_add_benchmark_runner)
    get_property(names GLOBAL PROPERTY VZ_BENCHMARKS)
    set(commands)
    foreach(name IN LISTS names)
        list(APPEND commands COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
    endforeach()
    add_custom_target(run-benchmarks ${commands}
        USES_TERMINAL
        COMMENT "Benchmarks of the ${CMAKE_SYSTEM_NAME} build")
    add_dependencies(run-benchmarks ${names})
endfunction()
