# The widget tray's set-up at the tray view's preload: the state read, the six
# widgets' init, the footer's copy and the usage record (aim 16 ms at most).
qx_add_bench(widget_tray_bench ${CMAKE_CURRENT_LIST_DIR}/widget_tray_bench.cpp LIBS widget_tray qx_apps_widgets qx_platform)
target_compile_definitions(widget_tray_bench PRIVATE
  QX_BENCH_TRAY_VIEW="${CMAKE_SOURCE_DIR}/products/common/src/qx_apps/switcher/resources/widget_tray.view")
