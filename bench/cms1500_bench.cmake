# cms1500_bench: the CMS-1500 form lines and the print-image compile of a
# 10,000-claim carrier batch (3 lines each) against a 1,000-claim batch
# (claims/s, ratio).
add_executable(cms1500_bench ${CMAKE_CURRENT_LIST_DIR}/cms1500_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/carrier_fill.cpp)
target_compile_options(cms1500_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(cms1500_bench PRIVATE zq_forms_cms zq_comms zq_database zq_shell_base)
