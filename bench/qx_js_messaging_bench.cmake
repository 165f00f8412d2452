# The messaging module: peerSocket.send of a 1000-byte object, CBOR encoding and
# hand-over to the phone link (µs per send, p50 and p99), and the same send while
# a message is in flight, when it waits in the queue.
qx_add_bench(qx_js_messaging_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_messaging_bench.cpp LIBS qx_plumojs qx_test_js_env)
