# The JavaScript runtime's later work: a timer's lateness from its due time to
# its callback through the application queue (p50, p99), and promise jobs run
# one per jobs message (jobs per second).
qx_add_bench(qx_js_timers_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_timers_bench.cpp LIBS qx_plumojs qx_test_js_env)
