# remit_bench: the 835 parse-and-post engine reconciling 835s of 10,000 and
# 100,000 claims (three lines each) against as many billed lines (units/s,
# ratio).
add_executable(remit_bench ${CMAKE_CURRENT_LIST_DIR}/remit_bench.cpp)
target_compile_options(remit_bench PRIVATE ${ZQ_WARNINGS})
target_include_directories(remit_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(remit_bench PRIVATE zq_remit zq_database)
