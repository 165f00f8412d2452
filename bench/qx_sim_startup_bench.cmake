# Time from exec to all nine start-up stages (mask 0x1FF), headless.
qx_add_bench(qx_sim_startup_bench ${CMAKE_CURRENT_LIST_DIR}/qx_sim_startup_bench.cpp LIBS vimo_stubs)
