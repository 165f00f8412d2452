# Console script throughput: "sleep 0" lines per second through the real binary.
qx_add_bench(qx_mftest_script_bench ${CMAKE_CURRENT_LIST_DIR}/qx_mftest_script_bench.cpp)
add_dependencies(qx_mftest_script_bench quorix-sim)
