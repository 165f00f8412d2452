# Websocket transport over loopback, client and server in one process: ping
# round trip (p50/p99, us) and sustained throughput of 8 KB text frames (MB/s).
qx_add_bench(qx_websocket_bench ${CMAKE_CURRENT_LIST_DIR}/qx_websocket_bench.cpp LIBS vimo_stubs_websocket)
