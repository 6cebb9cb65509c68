# Tests of the spine under Wine: the toolkit and system operations on their
# own, then the program seen from outside.
add_executable(spine_probe spine_probe.cpp)
target_include_directories(spine_probe PRIVATE ${PROJECT_SOURCE_DIR})
tolvank_warnings(spine_probe)
add_executable(spine_fakegame spine_fakegame.cpp)
tolvank_warnings(spine_fakegame)

add_test(NAME spine_program
  COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/spine_program.sh
    $<TARGET_FILE:tolvank> $<TARGET_FILE:spine_probe> $<TARGET_FILE:spine_fakegame>)
set_tests_properties(spine_program PROPERTIES TIMEOUT 400 RESOURCE_LOCK wine_desktop)

# GoogleTest cross-built from the sources libgtest-dev installs, for the test
# programs that run under Wine.
set(TOLVANK_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources, cross-built for the Wine tests")
add_library(gtest_mingw STATIC ${TOLVANK_GTEST_SOURCE}/src/gtest-all.cc ${TOLVANK_GTEST_SOURCE}/src/gtest_main.cc)
target_include_directories(gtest_mingw SYSTEM PUBLIC ${TOLVANK_GTEST_SOURCE}/include PRIVATE ${TOLVANK_GTEST_SOURCE})
target_compile_options(gtest_mingw PUBLIC -include ${CMAKE_CURRENT_SOURCE_DIR}/gtest_mingw.h)

# The toolkit's contract and the Win32 toolkit's own tests.
add_executable(spine_toolkit spine_toolkit.cpp)
target_include_directories(spine_toolkit PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(spine_toolkit PRIVATE desktop gtest_mingw)
tolvank_warnings(spine_toolkit)
add_test(NAME spine_toolkit
  COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/spine_toolkit.sh $<TARGET_FILE:spine_toolkit>)
set_tests_properties(spine_toolkit PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop)
