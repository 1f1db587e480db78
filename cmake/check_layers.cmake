# The layers' dependencies point one way: each rule names a folder of src/, the files in it
# the rule leaves out, and the layers its files may not include. Run at configure time
# (include) and as the test LayersPointOneWay (cmake -DVZ_SOURCE_DIR=... -P), so an include
# that points the wrong way fails the build's tests even when nothing reconfigures.
#
#   folder : files left out (regex on the path inside src/, or "-") : forbidden include prefixes,
#   by commas [: headers of those layers it may include all the same, by commas]
set(vz_layer_rules
    "vst2 : - : platform/,dsp/,state/,shield/,canvas/,editor/,update/,diagnostics/,plugin/"
    "platform : - : dsp/,state/,shield/,canvas/,editor/,update/,diagnostics/,plugin/"
    "dsp : - : state/,shield/,canvas/,editor/,update/,diagnostics/,plugin/"
    "state : - : shield/,canvas/,editor/,update/,diagnostics/,plugin/"
    "testing : - : dsp/,state/,shield/,canvas/,editor/,update/,diagnostics/,plugin/"
    "shield : - : dsp/,canvas/,editor/,update/,diagnostics/,plugin/"
    "canvas : - : dsp/,state/,shield/,editor/,update/,diagnostics/,plugin/"
    # The editor's particles are relaxed values, as they were in the meter.
    "editor : - : dsp/,update/,diagnostics/,plugin/ : dsp/blocks/relaxed.h"
    # The portable console knows no window system's glue; the X11 glue none of the Win32 glue.
    "editor : ^editor/x11/ : editor/x11/"
    "editor/x11 : - : editor/editor_window.h,editor/editor_input.h,editor/preset_menu.h,editor/back_buffer.cpp"
    "update : - : shield/,editor/,diagnostics/,plugin/"
    "diagnostics : - : shield/,canvas/,editor/,update/,plugin/"
    # The instance core: everything of plugin/ but the editor host, its clicks on each system
    # and the test module's instance exports.
    "plugin : ^plugin/(editor_host\\.|win32/|linux/|fault_injection\\.) : editor/,canvas/,update/,diagnostics/"
)

if(NOT VZ_SOURCE_DIR)
    set(VZ_SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(vz_layer_faults)
foreach(vz_rule IN LISTS vz_layer_rules)
    string(REPLACE " : " ";" vz_parts "${vz_rule}")
    list(GET vz_parts 0 vz_folder)
    list(GET vz_parts 1 vz_skip)
    list(GET vz_parts 2 vz_forbidden)
    set(vz_allowed)
    list(LENGTH vz_parts vz_part_count)
    if(vz_part_count GREATER 3)
        list(GET vz_parts 3 vz_allowed)
        string(REPLACE "," ";" vz_allowed "${vz_allowed}")
    endif()
    string(REPLACE "," "|" vz_forbidden_regex "${vz_forbidden}")
    file(GLOB_RECURSE vz_files RELATIVE ${VZ_SOURCE_DIR}/src
        ${VZ_SOURCE_DIR}/src/${vz_folder}/*.h ${VZ_SOURCE_DIR}/src/${vz_folder}/*.cpp ${VZ_SOURCE_DIR}/src/${vz_folder}/*.in)
    foreach(vz_file IN LISTS vz_files)
        if(NOT vz_skip STREQUAL "-" AND vz_file MATCHES "${vz_skip}")
            continue()
        endif()
        file(STRINGS ${VZ_SOURCE_DIR}/src/${vz_file} vz_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${vz_forbidden_regex})")
        foreach(vz_line IN LISTS vz_includes)
            string(STRIP "${vz_line}" vz_line)
            string(REGEX REPLACE "^#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" vz_header "${vz_line}")
            list(FIND vz_allowed "${vz_header}" vz_allowed_at)
            if(vz_allowed_at EQUAL -1)
                list(APPEND vz_layer_faults "src/${vz_file}: ${vz_line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(vz_layer_faults)
    list(JOIN vz_layer_faults "\n  " vz_listed)
    message(FATAL_ERROR "Includes that point against the layers (README, Layout):\n  ${vz_listed}")
endif()
