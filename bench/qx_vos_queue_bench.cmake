# Two-thread queue ping-pong with 32-byte messages: rate and latency percentiles.
qx_add_bench(qx_vos_queue_bench ${CMAKE_CURRENT_LIST_DIR}/qx_vos_queue_bench.cpp LIBS qx_vos_desktop)
