# The editor's sources, compiled into the plug-in libraries of the Windows build (both the
# shipped one and the fault-injection test one). The canvas, primitives, console painter and
# spatial field include no system header; the window, layers and GDI+ canvas are Win32.
set(vz_editor_sources
    ${CMAKE_SOURCE_DIR}/src/editor/primitives.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/spatial_field.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/console_painter.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/update_badge.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/update_status.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_timer.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/console_view_capture.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/canvas_gdiplus.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/back_buffer.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_window.cpp
)
