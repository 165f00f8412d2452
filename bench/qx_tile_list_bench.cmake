# The tile list's fling over a 50-tile list: the release's snap and one spring
# step; on a loaded view, one layout of 50 tiles and one fling tick (aim < 1 ms each).
qx_add_bench(qx_tile_list_bench ${CMAKE_CURRENT_LIST_DIR}/qx_tile_list_bench.cpp LIBS qx_apps_widgets qx_platform)
