# Text: laying out a 2 KB paragraph of mixed Latin, Hebrew and digits (us per
# layout), and measuring 100 text areas into lines (us per pass).
qx_add_bench(pelu_text_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_text_bench.cpp LIBS pelu_text qx_gui_vimo)
target_compile_definitions(pelu_text_bench PRIVATE QX_BENCH_FONT_DIR="${CMAKE_BINARY_DIR}/Resources/fonts")
add_dependencies(pelu_text_bench qx_font_resources)
