# The bridge's screenshot, from the capture request to its finalize (ms per
# capture, bytes sent), and a heap snapshot of a script heap of about 1 MB (ms
# per snapshot, document bytes).
qx_add_bench(qx_devbridge_screenshot_bench ${CMAKE_CURRENT_LIST_DIR}/qx_devbridge_screenshot_bench.cpp
  LIBS qx_system_tools vimo_stubs_devices)
qx_add_bench(qx_js_heap_snapshot_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_heap_snapshot_bench.cpp
  LIBS qx_plumojs qx_test_js_env)
