# pdf_bench: pages/s of the PDF writer on a 1,000-page text document.
add_executable(pdf_bench ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp)
target_compile_options(pdf_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(pdf_bench PRIVATE zq_forms_pdf)
