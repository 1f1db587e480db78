# The editor's Windows sources, compiled into the plug-in libraries of the Windows build (the
# shipped one and the fault-injection test one): the window, the layers, the GDI+ canvas, the
# input glue, the preset menu, the header clicks, and the two files that read the instance. The drawing itself is vz_editor_paint.
set(vz_editor_sources
    ${CMAKE_SOURCE_DIR}/src/editor/console_view_capture.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/update_status.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/canvas_gdiplus.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/back_buffer.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_window.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_input.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/preset_menu_win32.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/feedback_click.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/update_clicks.cpp
)
