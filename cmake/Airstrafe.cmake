# Shared build helpers: warnings, third-party packages and the test macro.

set(AIRSTRAFE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wformat=2)
if(AIRSTRAFE_WERROR)
  list(APPEND AIRSTRAFE_WARNINGS -Werror)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)

# airstrafe_library(NAME SOURCES... [DEPS ...])
# A static library with the project's warnings and the repository root on the include path.
function(airstrafe_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${AIRSTRAFE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# airstrafe_test(NAME SOURCES... DEPS ...)
# A GoogleTest executable registered with CTest. Tests run from the build folder;
# AIRSTRAFE_SOURCE_DIR points at the repository for fixtures.
function(airstrafe_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${AIRSTRAFE_WARNINGS})
  target_compile_definitions(${name} PRIVATE AIRSTRAFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             AIRSTRAFE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "AIRSTRAFE_LOG_LEVEL=warn")
endfunction()

# airstrafe_client_link(LIB...): link these libraries into the `airstrafe`
# program (app/ is configured last, so areas call this before it).
function(airstrafe_client_link)
  set_property(GLOBAL APPEND PROPERTY AIRSTRAFE_CLIENT_LIBS ${ARGN})
endfunction()

# airstrafe_bench(NAME SOURCES... DEPS ...): a Google Benchmark executable.
function(airstrafe_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${AIRSTRAFE_WARNINGS})
  target_compile_definitions(${name} PRIVATE AIRSTRAFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
