# A cached system-setting read (direct, through a handle, as an integer), and the
# CPU the "Display" thread and its sampling timer take while nothing happens.
qx_add_bench(qx_settings_bench ${CMAKE_CURRENT_LIST_DIR}/qx_settings_bench.cpp
  LIBS qx_settings qx_service vimo_stubs)
