# http_request_fuzz: raw request bytes into the server's own reader, router
# and modules. It compiles airstrafe_server's sources itself, instrumented,
# so coverage reaches every module that library holds.
#   build/fuzz/fuzz/http_request_fuzz -max_total_time=600 fuzz/corpus/http
find_package(Boost 1.74 CONFIG REQUIRED)  # imported targets are per folder
get_target_property(_http_fuzz_sources airstrafe_server SOURCES)
get_target_property(_http_fuzz_dir airstrafe_server SOURCE_DIR)
get_target_property(_http_fuzz_deps airstrafe_server LINK_LIBRARIES)
set(_http_fuzz_files)
foreach(_src IN LISTS _http_fuzz_sources)
  if(IS_ABSOLUTE ${_src})
    list(APPEND _http_fuzz_files ${_src})
  else()
    list(APPEND _http_fuzz_files ${_http_fuzz_dir}/${_src})
  endif()
endforeach()
add_executable(http_request_fuzz ${CMAKE_CURRENT_LIST_DIR}/http_request_fuzz.cpp ${_http_fuzz_files})
# The generated default configuration comes from the server's folder.
add_dependencies(http_request_fuzz airstrafe_server)
target_include_directories(http_request_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(http_request_fuzz PRIVATE ${_http_fuzz_deps})
target_compile_options(http_request_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(http_request_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)

# report_route_fuzz: any bytes as a signed-in player's replay, through the
# same server sources (the score report route end to end).
#   build/fuzz/fuzz/report_route_fuzz -max_total_time=600 fuzz/corpus/replay
add_executable(report_route_fuzz ${CMAKE_CURRENT_LIST_DIR}/report_route_fuzz.cpp ${_http_fuzz_files})
add_dependencies(report_route_fuzz airstrafe_server)
target_include_directories(report_route_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(report_route_fuzz PRIVATE ${_http_fuzz_deps})
target_compile_options(report_route_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(report_route_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
