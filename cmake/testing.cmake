# Test registration for every preset.
#
# vz_add_test(NAME SOURCES src... [LIBS lib...] [GUI])
#   One GoogleTest executable and one ctest entry (plain add_test: discovering the cases
#   would run the executables at build time, under Wine in the cross build). A GUI test of
#   the native build opens X11 windows: it requires the fixture `vz_x_session`, a virtual
#   display for the whole run (scripts/x-session), whose number it reads from the file that
#   VZ_X_SESSION names; the GUI tests take turns on it, as real pointer events reach every
#   window on a display.
#
# In the Windows build ctest runs each test through the Wine launcher
# (CMAKE_CROSSCOMPILING_EMULATOR, see cmake/mingw-w64.cmake). Every such test requires the
# fixture `vz_wine`: its set-up creates the build tree's prefix once and opens a session
# (a virtual display and a persistent wineserver), its clean-up stops both, so ctest -j8
# shares one prefix and one server. GUI tests take turns on the session's display.
include_guard(GLOBAL)

function(vz_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    vz_warnings(${name})
    if(ARG_GUI AND CMAKE_CROSSCOMPILING)
        # Outside a test session the launcher gives a GUI program its own virtual display.
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
            ${CMAKE_CROSSCOMPILING_EMULATOR} --gui)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    if(ARG_GUI)
        vz_test_uses_wine(${name} GUI)
        vz_test_uses_x_session(${name})
    else()
        vz_test_uses_wine(${name})
    endif()
endfunction()

# vz_test_uses_x_session(TEST): a native test that needs an X display (nothing happens in the
# cross build, whose GUI tests run on the Wine session's display).
function(vz_test_uses_x_session test)
    if(CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(session ${CMAKE_BINARY_DIR}/x-session)
    get_property(defined GLOBAL PROPERTY VZ_X_SESSION_DEFINED)
    if(NOT defined)
        set_property(GLOBAL PROPERTY VZ_X_SESSION_DEFINED TRUE)
        # Without Xvfb the set-up passes and leaves no session: the GUI tests then skip.
        add_test(NAME XSessionStart COMMAND ${CMAKE_SOURCE_DIR}/scripts/x-session start-if-installed ${session})
        set_tests_properties(XSessionStart PROPERTIES FIXTURES_SETUP vz_x_session TIMEOUT 60)
        add_test(NAME XSessionStop COMMAND ${CMAKE_SOURCE_DIR}/scripts/x-session stop ${session})
        set_tests_properties(XSessionStop PROPERTIES FIXTURES_CLEANUP vz_x_session TIMEOUT 60)
    endif()
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED vz_x_session)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK vz_x_display)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT VZ_X_SESSION=${session})
endfunction()

# vz_test_uses_wine(TEST [GUI]): for any test that starts Windows programs under Wine
# (vz_add_test calls it; tests added with a plain add_test call it themselves). Nothing
# happens in a native build.
function(vz_test_uses_wine test)
    if(NOT CMAKE_CROSSCOMPILING)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
    vz_wine_fixture()
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED vz_wine)
    if(ARG_GUI)
        # One display for the session: windows of parallel tests would fight for focus.
        set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK vz_wine_display)
    endif()
endfunction()

# The set-up and clean-up tests, defined once per build tree.
function(vz_wine_fixture)
    get_property(defined GLOBAL PROPERTY VZ_WINE_FIXTURE_DEFINED)
    if(defined)
        return()
    endif()
    set_property(GLOBAL PROPERTY VZ_WINE_FIXTURE_DEFINED TRUE)
    if(NOT VZ_WINEPREFIX)
        set(VZ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    endif()
    add_test(NAME WinePrefixStart COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${VZ_WINEPREFIX})
    set_tests_properties(WinePrefixStart PROPERTIES FIXTURES_SETUP vz_wine TIMEOUT 900)
    add_test(NAME WinePrefixStop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${VZ_WINEPREFIX})
    set_tests_properties(WinePrefixStop PROPERTIES FIXTURES_CLEANUP vz_wine TIMEOUT 120)
endfunction()

# BitExactAcrossBuilds: the native and the Windows build of the engine check tool render the
# same material; the two sample files must be identical. Registered at the end of the
# configure step, when every target exists. The native tool comes from VZ_NATIVE_BUILD_DIR;
# while it is not built the test is skipped with a message.
function(vz_add_cross_build_check)
    if(NOT TARGET vz-engine-check)
        message(STATUS "BitExactAcrossBuilds: no target vz-engine-check yet, test not added")
        return()
    endif()
    find_program(VZ_PYTHON3 python3 REQUIRED)
    add_test(NAME BitExactAcrossBuilds
        COMMAND ${VZ_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/bit-exact-check
            --native ${VZ_NATIVE_BUILD_DIR}/tests/engine-check/vz-engine-check
            --windows $<TARGET_FILE:vz-engine-check>
            --work-dir ${CMAKE_BINARY_DIR}/bit-exact
            -- ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(BitExactAcrossBuilds PROPERTIES SKIP_RETURN_CODE 77)
    vz_test_uses_wine(BitExactAcrossBuilds)
endfunction()

if(CMAKE_CROSSCOMPILING AND VZ_NATIVE_BUILD_DIR)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vz_add_cross_build_check)
endif()

# vz_test_uses_fonts(TEST): for tests that lay text out through pango. Fontconfig keeps what it
# read of its configuration for the whole process, which LeakSanitizer reports at exit; pango's
# font threads look unordered to ThreadSanitizer.
function(vz_test_uses_fonts test)
    if(VZ_SANITIZER STREQUAL "address")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/fontconfig.lsan")
    elseif(VZ_SANITIZER STREQUAL "thread")
        # Pango's font threads hand over through locks ThreadSanitizer cannot see.
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
            "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/fontconfig.tsan")
    endif()
endfunction()
