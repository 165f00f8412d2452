# The JavaScript engine layer: context creation, property get by name id, a
# native call through the trampoline, and the memory one context costs.
qx_add_bench(qx_js_engine_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_engine_bench.cpp LIBS qx_js_engine)
target_compile_options(qx_js_engine_bench PRIVATE -Wno-dangling-pointer)
