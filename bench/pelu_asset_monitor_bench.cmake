# The asset monitor: a changed file saved in the source tree until the reload
# signal reaches the application's queue (ms per change, through inotify).
qx_add_bench(pelu_asset_monitor_bench ${CMAKE_CURRENT_LIST_DIR}/pelu_asset_monitor_bench.cpp LIBS pelu_event qx_platform)
