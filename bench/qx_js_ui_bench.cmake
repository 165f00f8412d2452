# The JavaScript UI bindings: a tap from the UI library's pointer input through
# the host's UI event hook to the script's click handler (ms per tap, aim 2 ms),
# and document.getElementById on a view of 1000 elements (ms per lookup, aim 0.5 ms).
qx_add_bench(qx_js_ui_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_ui_bench.cpp LIBS runjs pelu_event qx_test_js_env)
