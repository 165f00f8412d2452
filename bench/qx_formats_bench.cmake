# JSON and CBOR field lookups in a 64 KB JSON-RPC message (us per field); CBOR
# encode and decode of a 1 MB tree (MB/s).
qx_add_bench(qx_formats_bench ${CMAKE_CURRENT_LIST_DIR}/qx_formats_bench.cpp LIBS qx_util)
