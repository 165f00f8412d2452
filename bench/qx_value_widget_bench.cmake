# A "setvalue" on an "elapsed-time-value" with a large block: formatting and
# fitting the texts (aim < 0.5 ms: exercise screens change it every tick).
qx_add_bench(qx_value_widget_bench ${CMAKE_CURRENT_LIST_DIR}/qx_value_widget_bench.cpp
  LIBS qx_apps_widgets qx_platform fake_switcher_strings)
