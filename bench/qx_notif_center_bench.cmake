# Rebuilding the notification center's table from 30 stored records.
qx_add_bench(qx_notif_center_bench ${CMAKE_CURRENT_LIST_DIR}/qx_notif_center_bench.cpp
  LIBS qx_system_popups qx_switchboard vimo_stubs)
