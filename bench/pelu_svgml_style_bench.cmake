# Style matching: a view of 2,000 elements parsed with and without 100 styles
# (the difference is the matching, ms per view and us per element).
qx_add_bench(pelu_svgml_style_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_svgml_style_bench.cpp
  LIBS pelu_svgml pelu_cache qx_gui_glue vimo_stubs)
