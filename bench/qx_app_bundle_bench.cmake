# Opening and walking a package of 200 deflated members (ms); inflate throughput (MB/s).
qx_add_bench(qx_app_bundle_bench ${CMAKE_CURRENT_LIST_DIR}/qx_app_bundle_bench.cpp LIBS qx_app_bundle qx_test_zip)
