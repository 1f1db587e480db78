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

# vz_session_fixture(FIXTURE NAME START_TIMEOUT STOP_TIMEOUT START cmd... STOP cmd...): the
# tests NAMEStart and NAMEStop that set FIXTURE up and clean it up, defined once per build
# however many tests require it.
function(vz_session_fixture fixture name startTimeout stopTimeout)
    cmake_parse_arguments(ARG "" "" "START;STOP" ${ARGN})
    get_property(defined GLOBAL PROPERTY VZ_FIXTURE_${fixture}_DEFINED)
    if(defined)
        return()
    endif()
    set_property(GLOBAL PROPERTY VZ_FIXTURE_${fixture}_DEFINED TRUE)
    add_test(NAME ${name}Start COMMAND ${ARG_START})
    set_tests_properties(${name}Start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT ${startTimeout})
    add_test(NAME ${name}Stop COMMAND ${ARG_STOP})
    set_tests_properties(${name}Stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT ${stopTimeout})
endfunction()

# vz_test_uses_x_session(TEST): a native test that needs an X display (nothing happens in the
# cross build, whose GUI tests run on the Wine session's display).
function(vz_test_uses_x_session test)
    if(CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(session ${CMAKE_BINARY_DIR}/x-session)
    # Without Xvfb the set-up passes and leaves no session: the GUI tests then skip.
    vz_session_fixture(vz_x_session XSession 60 60
        START ${CMAKE_SOURCE_DIR}/scripts/x-session start-if-installed ${session}
        STOP ${CMAKE_SOURCE_DIR}/scripts/x-session stop ${session})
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
    if(NOT VZ_WINEPREFIX)
        set(VZ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    endif()
    vz_session_fixture(vz_wine WinePrefix 900 120
        START ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${VZ_WINEPREFIX}
        STOP ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${VZ_WINEPREFIX})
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

# vz_test_without_font_replacements(NAME TARGET [ARGS...]): runs the Windows test program TARGET
# (with ARGS) once more in a prefix of its own made without font replacements
# (scripts/wine-prefix --no-font-replacements), as a user's own Wine prefix is, with a session
# of its own beside the one every other test uses.
function(vz_test_without_font_replacements name target)
    if(NOT CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(prefix ${CMAKE_BINARY_DIR}/wineprefix-plain)
    vz_session_fixture(vz_wine_plain WinePlainPrefix 900 120
        START ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${prefix} --no-font-replacements
        STOP ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${prefix})
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run --prefix ${prefix} --gui $<TARGET_FILE:${target}> ${ARGN})
    # One display for the prefix's session, as for the other GUI tests.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED vz_wine_plain RESOURCE_LOCK vz_wine_plain_display)
endfunction()
