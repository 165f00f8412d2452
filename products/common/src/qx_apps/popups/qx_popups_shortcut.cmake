# The corner keys, the mode-button shortcut choice and the activity prompts:
# their sources in the system popups library, their views and images shipped
# beside the others, and their tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_corner_keys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_mode_hold.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_activity.cpp)
target_link_libraries(qx_system_popups PUBLIC qx_apps_lib qxpub_apps)

set(QX_SHORTCUT_POPUP_FILES
  popup_corner_keys.view
  popup_mode_hold_select_main.view
  popup_mode_hold_change.view
  popup_mode_hold_select_confirmation.view
  popup_exercise_shortcut_select.view
  popup_azm_nudge.view
  popup_celebrate_azm.view
  popup_rtm_alert.view
  popup_rtm_goal_met.view
  popup_rtm_perfect_day.view
  popup_run_detect.view)
# (the corner keys' images, images/corner_keys/*.png, are drawn by resources/make_popup_images.py)
qx_ship_popup_files(qx_shortcut_popup_views ${QX_SHORTCUT_POPUP_FILES})
add_dependencies(qx_shortcut_popup_views qx_popup_images)

qx_add_test(qx_shortcut_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_corner_keys_test.cpp
  tests/qx_popup_mode_hold_test.cpp
  tests/qx_popup_activity_test.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_apps_widgets pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services qx_test_string_table fake_clock vimo_stubs_devices)
target_compile_definitions(qx_shortcut_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
