# The markup parser on a generated 200 KB view (MB/s), and loading the same view
# from markup against loading it from its compiled image (ms per load).
qx_add_bench(pelu_svgml_parse_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_svgml_parse_bench.cpp
  LIBS pelu_svgml pelu_cache qx_gui_glue vimo_stubs)
