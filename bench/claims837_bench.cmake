# claims837_bench: the 837 claim report (mode 100 detail text) on 10,000 and
# 100,000 claims, and the de-identifier on 100 MB (claims/s, MB/s, ratio).
add_executable(claims837_bench ${CMAKE_CURRENT_LIST_DIR}/claims837_bench.cpp)
target_compile_options(claims837_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(claims837_bench PRIVATE zq_x12in_837 zq_x12in)
