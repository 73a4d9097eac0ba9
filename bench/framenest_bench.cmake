# framenest_bench: frames/s of the frame conversion (66-line print-image
# frames) and claims/s of the nested conversion (eight records a claim), each
# with the time ratio of a 10x larger run.
add_executable(framenest_bench ${CMAKE_CURRENT_LIST_DIR}/framenest_bench.cpp)
target_compile_options(framenest_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(framenest_bench PRIVATE zq_conversion zq_database)
