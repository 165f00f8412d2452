# The UI runtime: a pointer move with its hit test on a 336 x 336 view of 300
# widgets (us per move), and one event delivered to a widget while 300
# persistent element handles are live (us per event).
qx_add_bench(pelu_event_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_event_bench.cpp LIBS pelu_event qx_platform)
