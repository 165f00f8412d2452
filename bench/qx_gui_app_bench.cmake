# Touch-down to application verdict, and launch request to foreground.
qx_add_bench(qx_gui_app_bench ${CMAKE_CURRENT_LIST_DIR}/qx_gui_app_bench.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_gui/tests/qx_gui_wm_env.cpp
  LIBS qx_gui qx_product_gui)
