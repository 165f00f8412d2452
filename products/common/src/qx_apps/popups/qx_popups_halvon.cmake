# The Halvon assistant popups: their sources in the system popups library,
# their views shipped beside the others, and their tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_halvon_asst.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_halvon_asst_view.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_halvon_asst_actions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_halvon_asst_error.cpp)
# The exercise in progress comes from the public application interface.
target_link_libraries(qx_system_popups PUBLIC qxpub_apps)

qx_ship_popup_files(qx_halvon_popup_views popup_halvon_assistant_main.view popup_halvon_assistant_error.view)

qx_add_test(qx_halvon_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_halvon_asst_test.cpp
  ${CMAKE_SOURCE_DIR}/qx_private/qx_switchboard/tests/qx_switchboard_fixture.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_switchboard pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services fake_clock qx_test_string_table vimo_stubs_devices)
target_compile_definitions(qx_halvon_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
