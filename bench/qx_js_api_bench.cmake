# The JavaScript runtime's script loading: a cold start compiles the main script
# into its snapshot, a warm one runs the snapshot; and require of a loaded module.
qx_add_bench(qx_js_api_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_api_bench.cpp LIBS qx_plumojs qx_test_js_env)
