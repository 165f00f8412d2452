# Random element inserts and deletes in a 200 KB document with 200 live handles
# (us per edit, bytes moved per edit), then one compaction pass (ms).
qx_add_bench(pelu_svgml_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_svgml_bench.cpp LIBS pelu_svgml)
