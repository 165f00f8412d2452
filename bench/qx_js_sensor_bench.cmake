# The sensor path of a JavaScript application: an accelerometer at 100 Hz with a
# batch of 25, fed through the sensor hub and the application queue as the host
# hands it over (CPU per second of samples, collections against samples).
qx_add_bench(qx_js_sensor_bench ${CMAKE_CURRENT_LIST_DIR}/qx_js_sensor_bench.cpp LIBS qx_plumojs qx_test_js_env)
