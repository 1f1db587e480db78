# The editor's Windows sources, compiled into the plug-in libraries of the Windows build (the
# shipped one and the fault-injection test one): the window, the layers, the input glue and
# the preset menu. They reach the instance only through the console's port; the drawing
# itself is vz_editor_paint, on the GDI+ canvas of vz_canvas_gdiplus.
set(vz_editor_sources
    ${CMAKE_SOURCE_DIR}/src/editor/back_buffer.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_window.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/editor_input.cpp
    ${CMAKE_SOURCE_DIR}/src/editor/preset_menu_win32.cpp
)
