# The application grid: filling and laying out 100 tiles (aim <= 30 ms), and one
# frame of a reorder drag (aim <= 16 ms).
qx_add_bench(switcher_grid_bench ${CMAKE_CURRENT_LIST_DIR}/switcher_grid_bench.cpp LIBS switcher_home qx_platform)
