# carrier_exchange_bench: import and export of 10,000 and 100,000 insurance
# carriers in each of the four exchange formats; records/s and the ratio of
# the times for ten times the carriers.
add_executable(carrier_exchange_bench ${CMAKE_CURRENT_LIST_DIR}/carrier_exchange_bench.cpp)
target_compile_options(carrier_exchange_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(carrier_exchange_bench PRIVATE zq_claims zq_database)
