# Uploading and installing a package through the bridge's install streams: base64
# "io.write" messages of at most 8192 bytes into the endpoint, finalize and the
# install job (package bytes per second).
qx_add_bench(qx_devbridge_install_bench ${CMAKE_CURRENT_LIST_DIR}/qx_devbridge_install_bench.cpp
  LIBS qx_system_tools qx_test_zip qx_test_pkg_env)
