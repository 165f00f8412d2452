# The switcher's per-frame and per-input decisions (the pre-paint presentation,
# a touch and a button route) and a switcher-store field write, in us.
qx_add_bench(switcher_bench ${CMAKE_CURRENT_LIST_DIR}/switcher_bench.cpp LIBS switcher)
