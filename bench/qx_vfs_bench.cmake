# Virtual path resolutions per second, and key-value write + read per key.
qx_add_bench(qx_vfs_bench ${CMAKE_CURRENT_LIST_DIR}/qx_vfs_bench.cpp LIBS vimo_stubs_platform)
