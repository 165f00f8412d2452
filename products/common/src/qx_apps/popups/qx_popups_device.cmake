# The payment, device-state and pairing popups: their sources in the system
# popups library, their views shipped beside the others, and their tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_payment.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_device_state.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_pairing.cpp)

set(QX_DEVICE_POPUP_VIEWS
  payments/payment_pad.view
  payments/payment_implicit.view
  payments/payment_implicit_double_press.view
  popup_payment.view
  popup_ipass.view
  security_locked.view
  popup_success.view
  popup_failure.view
  popup_failure_nfc.view
  popup_fwup.view
  popup_calibration_start.view
  popup_calibration_instructions.view
  popup_calibration_status.view
  popup_calibration_error.view
  popup_app_close_confirm.view
  popup_reset_fail.view
  popup_pairing.view
  popup_bt_classic_pairing.view
  popup_bat_signal.view)
qx_ship_popup_files(qx_device_popup_views ${QX_DEVICE_POPUP_VIEWS})

qx_add_test(qx_device_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_payment_test.cpp
  tests/qx_popup_device_state_test.cpp
  tests/qx_popup_pairing_test.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_switchboard/tests/qx_switchboard_fixture.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_switchboard pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services fake_clock vimo_stubs_devices)
target_compile_definitions(qx_device_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
