# The goal celebration's animations: the busiest fireworks frame (drawing
# commands of every burst alive at once) and one rainbow step over the
# shipped view, in CPU time; their timers are 15 ms and 33 ms.
qx_add_bench(qx_popup_celebrate_bench ${CMAKE_CURRENT_LIST_DIR}/qx_popup_celebrate_bench.cpp
  LIBS qx_system_popups qx_popups qx_gui pelu_event qx_platform)
target_compile_definitions(qx_popup_celebrate_bench PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_SOURCE_DIR}/products/common/src/qx_apps/popups/resources")
