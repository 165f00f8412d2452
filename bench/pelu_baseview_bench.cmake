# The scrolling list: one layout pass of a 50-item list and one drag move, in
# CPU microseconds, and the heap allocations an animation tick makes.
qx_add_bench(pelu_baseview_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_baseview_bench.cpp LIBS pelu_event qx_platform)
