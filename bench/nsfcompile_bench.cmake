# nsfcompile_bench: the NSF compile and .tcf of a 10,000-claim carrier batch
# (3 lines each) against a 100,000-claim batch (claims/s, ratio).
add_executable(nsfcompile_bench ${CMAKE_CURRENT_LIST_DIR}/nsfcompile_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/carrier_fill.cpp)
target_compile_options(nsfcompile_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(nsfcompile_bench PRIVATE zq_comms zq_database zq_shell_base)
