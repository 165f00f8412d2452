# Layout geometry: the screen box of the deepest element of a 1,000-element view
# (us per query), and the content bounds of its root.
qx_add_bench(pelu_svgml_geometry_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_svgml_geometry_bench.cpp
  LIBS pelu_svgml pelu_cache qx_gui_glue vimo_stubs)
