# The music remote and its audio-device popups: part of the system popups, with
# their own views, images and tests.
target_sources(qx_system_popups PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_music.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_volume_control.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qx_popup_audio_devices.cpp)
target_link_libraries(qx_system_popups PUBLIC qx_apps_widgets)

set(QX_MUSIC_POPUP_FILES
  popup_music.view
  popup_music_download_paused.view
  popup_volume_control.view
  popup_source_control.view
  popup_output_control.view
  popup_manage_devices.view)
# (the images, images/music/*.png, are drawn by resources/make_popup_images.py)
qx_ship_popup_files(qx_music_popup_views ${QX_MUSIC_POPUP_FILES})
add_dependencies(qx_music_popup_views qx_popup_images)

qx_add_test(qx_music_popups_test
  tests/qx_popups_test_env.cpp
  tests/qx_popup_music_test.cpp
  LIBS qx_system_popups qx_popups qx_gui qx_apps_widgets pelu_event pelu_cache_test_env qx_test_queue
       qx_test_sysapp_services fake_clock)
target_compile_definitions(qx_music_popups_test PRIVATE
  QX_POPUP_VIEWS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
