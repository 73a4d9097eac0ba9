# kermit_bench: pktxfer sending 20 MB to C-Kermit over a socat pty pair,
# against C-Kermit sending the same file to C-Kermit with the same settings.
add_executable(kermit_bench ${CMAKE_CURRENT_LIST_DIR}/kermit_bench.cpp)
target_include_directories(kermit_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(kermit_bench PRIVATE ZQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
target_compile_options(kermit_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(kermit_bench PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_dependencies(kermit_bench serlink pktxfer)
