# Finding the next alarm among a full table of 17.
qx_add_bench(qx_alarms_bench ${CMAKE_CURRENT_LIST_DIR}/qx_alarms_bench.cpp LIBS qx_alarms vimo_stubs)
