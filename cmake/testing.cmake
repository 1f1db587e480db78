# vz_add_test(NAME SOURCES src... [LIBS lib...] [GUI])
# One test executable and one ctest entry. In the Windows build ctest runs it through the
# Wine launcher (CMAKE_CROSSCOMPILING_EMULATOR); GUI tests are wrapped in a virtual display.
function(vz_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    vz_warnings(${name})
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()
