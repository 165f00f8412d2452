# ./sim start-up to the first console prompt, next to the binary's own.
qx_add_bench(qx_sim_first_prompt_bench ${CMAKE_CURRENT_LIST_DIR}/qx_sim_first_prompt_bench.cpp)
target_compile_definitions(qx_sim_first_prompt_bench PRIVATE
  QX_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QX_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(qx_sim_first_prompt_bench quorix-sim)
