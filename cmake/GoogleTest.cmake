# GoogleTest from Debian's source package, built with the project's own (cross) compiler.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${GOOGLETEST_SOURCE_DIR}; run scripts/install-deps")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# GoogleTest's main, which also lets the threads GoogleTest started finish starting before the
# program ends (see the source for why Wine needs that).
add_library(wine_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/main/gtest_main.cpp)
target_link_libraries(wine_gtest_main PUBLIC GTest::gtest PRIVATE project_warnings)

# add_wine_gtest(NAME [RUN_SERIAL] SOURCES... [LIBS ...]): a GoogleTest program, one ctest case
# per test. RUN_SERIAL keeps ctest -j from running anything beside its tests: for tests that need
# the keyboard focus, which any other program showing a window on the display may take.
# Discovery runs the program once under Wine; the first run in a new prefix creates it, hence the
# generous time-out.
function(add_wine_gtest name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "RUN_SERIAL" "" "SOURCES;LIBS")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE wine_gtest_main project_warnings static_runtime ${arg_LIBS})
    set(properties "")
    if(arg_RUN_SERIAL)
        set(properties PROPERTIES RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
        ${properties})
endfunction()
