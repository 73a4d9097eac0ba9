# convert_bench: claims/s of the basic conversion (delimited claims, posted
# into an empty data directory) and the time ratio of a 10x larger run.
add_executable(convert_bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_compile_options(convert_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(convert_bench PRIVATE zq_conversion zq_database)
