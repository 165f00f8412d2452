# Presenting a frame while the display is streamed: present, read-back and 4x4 down-scaling (ms per frame).
qx_add_bench(qx_window_readback_bench ${CMAKE_CURRENT_LIST_DIR}/qx_window_readback_bench.cpp
  LIBS fake_sim_control_server vimo_stubs_devices)
