# The graph canvas rasteriser: a full static redraw of a 336 x 150 RGBA graph of
# 200 points with a solid background (ms per redraw), and one continuous-graph
# append with its erase ahead of the pen (us per append).
qx_add_bench(pelu_graph_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_graph_bench.cpp LIBS pelu_event)
