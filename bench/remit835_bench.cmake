# remit835_bench: the 835 viewer's mode 100 text and its mode 113 files (one
# per claim) on 835s of 10,000 and 100,000 claims (claims/s, ratio).
add_executable(remit835_bench ${CMAKE_CURRENT_LIST_DIR}/remit835_bench.cpp)
target_compile_options(remit835_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(remit835_bench PRIVATE zq_x12in_837 zq_x12in)
