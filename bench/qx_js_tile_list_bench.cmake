# The JavaScript virtual tile list: one tile placed through the script's
# delegate, from the list widget's request to the end of configureTile (us per
# tile; aim: a screenful within a 16 ms frame).
qx_add_bench(qx_js_tile_list_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_tile_list_bench.cpp
  LIBS qx_plumojs qx_apps_widgets pelu_event qx_test_js_env)
