# The alarm and assistant-alert popups (Expired, VAAlertError, Voice Service
# Setup), the assistant's alert texts and notifications: part of the system
# popups, with their own views and tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_voice_alert_texts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_voice_alerts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_voice_assistant_actions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_va_alert_error.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_expired.cpp)
target_link_libraries(qx_system_popups PUBLIC switcher glue_strftime qx_system_services)

set(QX_ALERT_POPUP_VIEWS
  popup_voice_assistant_error.view
  popup_voice_service_setup.view
  alarms_alert.view
  countdown_complete.view
  popup_voice_assistant_alarm.view
  popup_voice_assistant_timer.view
  popup_voice_assistant_reminder.view)
qx_ship_popup_files(qx_alert_popup_views ${QX_ALERT_POPUP_VIEWS})

qx_add_test(qx_alert_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_va_alert_error_test.cpp
  tests/qx_popup_expired_test.cpp
  tests/qx_popup_va_actions_test.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_switchboard/tests/qx_switchboard_fixture.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_switchboard pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services fake_clock fake_switcher_strings qx_test_string_table qx_test_companion_apps)
target_compile_definitions(qx_alert_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
