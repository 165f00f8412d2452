# The control server in the real binary: "input.touch" round trip over loopback
# (p50/p99), the processor use at rest with the display on and off and after an
# application ends, and display frames (451584 bytes) streamed per second
# through the transport the server sends them with.
qx_add_bench(qx_sim_control_bench ${CMAKE_CURRENT_LIST_DIR}/qx_sim_control_bench.cpp
  LIBS vimo_stubs_websocket qx_sim_runner qx_test_zip)
add_dependencies(qx_sim_control_bench quorix-sim)
