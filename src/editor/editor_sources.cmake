# The editor's Windows sources, compiled into the plug-in libraries of the Windows build (the
# shipped one and the fault-injection test one): the window, the layers, the GDI+ canvas, and
# the two files that read the instance. The drawing itself is vz_editor_paint.
set(vz_editor_sources
    ${CMAKE_SOURCE_DIR}/src/editor/console_view_capture.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/update_status.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/canvas_gdiplus.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/back_buffer.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_window.cpp
)
