# Glyph cache hits and misses (a miss through the fallback walk), in ns; peak
# font pool use with Latin and CJK faces open, in bytes.
qx_add_bench(qx_fonts_bench ${CMAKE_CURRENT_LIST_DIR}/qx_fonts_bench.cpp LIBS qx_fonts)
target_compile_definitions(qx_fonts_bench PRIVATE QX_BENCH_FONT_DIR="${CMAKE_BINARY_DIR}/Resources/fonts")
add_dependencies(qx_fonts_bench qx_font_resources)
