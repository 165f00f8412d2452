# The today model's refresh as the system application runs it: the first
# initialisation over its eight companion files, and the refresh after each
# delivery (one file moved in, all eight read again, the subscriber told), in us.
qx_add_bench(qxsys_today_model_bench ${CMAKE_CURRENT_LIST_DIR}/qxsys_today_model_bench.cpp LIBS qxsys_data_models)
