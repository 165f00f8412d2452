# The switcher's pre-paint decision and its message dispatch without UI work.
qx_add_bench(switcher_bench ${CMAKE_CURRENT_LIST_DIR}/switcher_bench.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_gui/tests/qx_gui_wm_env.cpp
  LIBS switcher_app qx_product_gui qx_test_settings qx_test_sysapp_services)
