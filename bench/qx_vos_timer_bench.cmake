# Lateness of 100 armed software timers with random 1-500 ms delays (p50, p99).
qx_add_bench(qx_vos_timer_bench ${CMAKE_CURRENT_LIST_DIR}/qx_vos_timer_bench.cpp LIBS qx_vos_desktop)
