# cms1500_837_bench: the CMS-1500 text rendering of a loaded 837 of 10,000
# claims against one of 1,000 (claims/s, ratio).
add_executable(cms1500_837_bench ${CMAKE_CURRENT_LIST_DIR}/cms1500_837_bench.cpp)
target_compile_options(cms1500_837_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(cms1500_837_bench PRIVATE zq_forms_837 zq_x12in_837 zq_x12in)
