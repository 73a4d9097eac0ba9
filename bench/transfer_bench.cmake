# transfer_bench: netxfer's FTP and HTTPS copies of 100 MB each way over
# loopback peers, against curl(1) on the same peers.
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_link_libraries(transfer_bench PRIVATE zq_comms_binding)
target_include_directories(transfer_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(transfer_bench PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
target_compile_options(transfer_bench PRIVATE ${ZQ_WARNINGS})
add_dependencies(transfer_bench serlink netxfer)
