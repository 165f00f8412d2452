# String lookups and the date and time formatter, which clock faces call every frame.
qx_add_bench(qx_i18n_bench ${CMAKE_CURRENT_LIST_DIR}/qx_i18n_bench.cpp LIBS qx_gui_glue qx_test_string_table vimo_stubs)
