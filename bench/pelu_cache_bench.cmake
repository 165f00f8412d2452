# The image cache: decoding a 336x336 RGBA PNG and a 336x336 baseline JPEG (ms
# per load), and opening and closing a loaded slot (ns).
qx_add_bench(pelu_cache_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_cache_bench.cpp
  LIBS pelu_test_images pelu_cache pelu_galem qx_gui_glue vimo_stubs)
