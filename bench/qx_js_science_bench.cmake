# The jpeg and scientific modules: a chunked decode of a 336x336 JPEG through the
# application queue (total time and the longest single step, which is how long
# other messages can wait), and std and LinearFilter.update over 1000 samples.
qx_add_bench(qx_js_science_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_science_bench.cpp
  LIBS qx_plumojs qx_test_js_env pelu_test_images pelu_galem qx_gui_glue)
