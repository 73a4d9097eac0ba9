# request_bench: the typical unattended request (examples/example.cmd) run by
# the translator on 10,000 and 100,000 delimited claims: claims/s, peak
# memory and the scaling ratio.
add_executable(request_bench ${CMAKE_CURRENT_LIST_DIR}/request_bench.cpp)
target_compile_options(request_bench PRIVATE ${ZQ_WARNINGS})
target_compile_definitions(request_bench PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZQ_BIN_DIR="${PROJECT_BINARY_DIR}/bin")
add_dependencies(request_bench zqk4m520)
target_include_directories(request_bench PRIVATE ${PROJECT_SOURCE_DIR})
