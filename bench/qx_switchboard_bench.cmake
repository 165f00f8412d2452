# Admitting one notification record, and the start-up scan of a full store (30 records).
qx_add_bench(qx_switchboard_bench ${CMAKE_CURRENT_LIST_DIR}/qx_switchboard_bench.cpp LIBS qx_switchboard vimo_stubs)
