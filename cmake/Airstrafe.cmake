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

# airstrafe_test(NAME SOURCES... DEPS ... [TIMEOUT S] [LABELS L...])
# A GoogleTest executable registered with CTest; LABELS tag its tests
# (slow-e2e: real-time end-to-end runs, left out of the asan test preset). Tests run from the build folder,
# each in an empty home folder of its own (tests/common/hermetic_main.cpp);
# AIRSTRAFE_SOURCE_DIR points at the repository for fixtures.
function(airstrafe_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${AIRSTRAFE_WARNINGS})
  target_compile_definitions(${name} PRIVATE AIRSTRAFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             AIRSTRAFE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock airstrafe_test_main)
  include(GoogleTest)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "AIRSTRAFE_LOG_LEVEL=warn" ${labels})
endfunction()

# airstrafe_client_link(LIB...): link these libraries into the `airstrafe`
# program (app/ is configured last, so areas call this before it).
function(airstrafe_client_link)
  set_property(GLOBAL APPEND PROPERTY AIRSTRAFE_CLIENT_LIBS ${ARGN})
endfunction()

# airstrafe_bench(NAME SOURCES... DEPS ...): a Google Benchmark executable, run
# in an empty home folder of its own (bench/own_home.cpp).
function(airstrafe_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${AIRSTRAFE_WARNINGS})
  target_compile_definitions(${name} PRIVATE AIRSTRAFE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark airstrafe_bench_home)
endfunction()

# airstrafe_embed_file(OUT_VAR IN NAMESPACE SYMBOL COMMENT): a generated source
# holding IN's bytes as NAMESPACE::SYMBOL(); its path goes to OUT_VAR.
function(airstrafe_embed_file out_var in namespace symbol comment)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}Data.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DNAMESPACE=${namespace} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "${comment}")
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# airstrafe_add_area_folders(): adds every sub-folder that has a CMakeLists.txt,
# in name order (tests/ and bench/ keep one folder per area).
macro(airstrafe_add_area_folders)
  file(GLOB _areas LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _areas)
  foreach(_area IN LISTS _areas)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_area} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_area}/CMakeLists.txt)
      add_subdirectory(${_area})
    endif()
  endforeach()
endmacro()

# airstrafe_storage_tests(TARGET): runs TARGET's tests a second time with
# the server modules on PostgreSQL (a cluster ctest starts once per run, or
# a plain skip when PostgreSQL is not installed). Tests of the storage
# layer itself, which pick their backend, are only run once.
function(airstrafe_storage_tests target)
  # Once per build: if(TEST) only sees the current folder's tests, and two
  # start steps would race for the same cluster folder.
  get_property(cluster_added GLOBAL PROPERTY AIRSTRAFE_POSTGRES_CLUSTER_ADDED)
  if(NOT cluster_added)
    set_property(GLOBAL PROPERTY AIRSTRAFE_POSTGRES_CLUSTER_ADDED TRUE)
    set(dir ${PROJECT_BINARY_DIR}/postgres-cluster)
    add_test(NAME postgres_cluster_start
             COMMAND ${PROJECT_SOURCE_DIR}/tests/common/postgres_cluster.sh start ${dir})
    add_test(NAME postgres_cluster_stop
             COMMAND ${PROJECT_SOURCE_DIR}/tests/common/postgres_cluster.sh stop ${dir})
    set_tests_properties(postgres_cluster_start PROPERTIES FIXTURES_SETUP postgres)
    set_tests_properties(postgres_cluster_stop PROPERTIES FIXTURES_CLEANUP postgres)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "postgres/"
                       TEST_FILTER "-*Sqlite*:StorageTest.*:Backends*:PostgresDialect.*"
                       PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED postgres
                       ENVIRONMENT "AIRSTRAFE_LOG_LEVEL=warn;AIRSTRAFE_TEST_STORAGE=postgres;AIRSTRAFE_TEST_PG_DIR=${PROJECT_BINARY_DIR}/postgres-cluster")
endfunction()
