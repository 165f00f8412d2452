# Installing a 10 MiB package of 200 deflated files through every install step (ms,
# MB/s), and a partial update that replaces 500 files of an installed application.
qx_add_bench(qx_pkg_install_bench ${CMAKE_CURRENT_LIST_DIR}/qx_pkg_install_bench.cpp
  LIBS qx_system_services qx_test_zip qx_test_pkg_env)
