# The today advanced widget's one-second timer step on the shipped tray view:
# the heart-rate, hourly activity and readiness tiles, and the food tile every
# fifth step (aim 2 ms at most: it runs while the tray is open).
qx_add_bench(wgt_today_bench ${CMAKE_CURRENT_LIST_DIR}/wgt_today_bench.cpp LIBS widget_tray qx_apps_widgets qx_platform qx_test_string_table)
target_compile_definitions(wgt_today_bench PRIVATE
  QX_BENCH_TRAY_VIEW="${CMAKE_SOURCE_DIR}/products/common/src/qx_apps/switcher/resources/widget_tray.view")
