# Uncontended mutex lock + unlock of the OS layer, in ns per pair.
qx_add_bench(qx_vos_sync_bench ${CMAKE_CURRENT_LIST_DIR}/qx_vos_sync_bench.cpp LIBS qx_vos_desktop)
