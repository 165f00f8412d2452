# The celebration, always-on and power popups: their sources in the system
# popups library, their views and images shipped beside the others, and their tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_celebrate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_aod.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_power.cpp)

set(QX_STATUS_POPUP_FILES
  popup_celebrate.view
  popup_celebrate_fireworks.view
  popup_celebrate_rainbow.view
  popup_aod_app_cover.view
  popup_aod_clock_digital.view
  popup_aod_clock_analog.view
  popup_aod_clock_minimal.view
  popup_aod_off_hours.view
  popup_battery.view
  popup_battery_hot.view
  popup_battery_cold.view
  popup_charger_fault.view
  popup_critical_battery.view)
# (the always-on gauges' icons, images/aod_clock/*.png, are drawn by resources/make_popup_images.py)
qx_ship_popup_files(qx_status_popup_views ${QX_STATUS_POPUP_FILES})

qx_add_test(qx_status_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_celebrate_test.cpp
  tests/qx_popup_aod_test.cpp
  tests/qx_popup_power_test.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_switchboard/tests/qx_switchboard_fixture.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_switchboard pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services fake_clock fake_switcher_strings vimo_stubs_devices)
target_compile_definitions(qx_status_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
