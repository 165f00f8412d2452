# Drawing a loaded view through the canvas and the renderer: ms per frame of a
# 300-element view at 336 x 336, and one animation pass over 100 running
# animations (us per pass).
qx_add_bench(pelu_svgml_draw_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_svgml_draw_bench.cpp
  LIBS pelu_svgml pelu_graphics pelu_cache qx_gui_glue vimo_stubs)
