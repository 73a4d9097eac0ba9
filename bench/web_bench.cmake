# web_bench: the built-in web server under 70 slow clients against ab on the
# same page with none, and its throughput with logging on against off.
add_executable(web_bench ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp)
target_include_directories(web_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(web_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(web_bench PRIVATE zq_web zq_platform Threads::Threads)
