# post835_bench: the 835 posting's payments/s against the 837 conversion's
# claims/s and lines/s on the same claims (a 100,000-line remittance).
add_executable(post835_bench ${CMAKE_CURRENT_LIST_DIR}/post835_bench.cpp)
target_compile_options(post835_bench PRIVATE ${ZQ_WARNINGS})
target_include_directories(post835_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(post835_bench PRIVATE zq_conversion_acu zq_conversion zq_database)
