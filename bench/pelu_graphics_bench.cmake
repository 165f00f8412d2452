# The renderer: frame time of a fixed scene (500 rectangles, 100 arcs, 50
# textured quads, 20 stroked paths) at 1344 x 1344 device pixels, and draw calls per frame.
qx_add_bench(pelu_graphics_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_graphics_bench.cpp
  LIBS pelu_graphics pelu_glue qx_gui_glue vimo_stubs)
