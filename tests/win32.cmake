# The tests on Windows (scripts/windows.sh builds them in build-windows/),
# which CTest runs through wine64, the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR: the unit tests that need no POSIX calls,
# and the Win32 forms' own. The rest of Windows, the window, the packages,
# is tested by the scripts in tests/windows/ (wine_*.sh). GoogleTest is
# built from Debian's source of it, with the game's compiler.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(WIN32_TESTS bot elements frame_changes frame_present frame_scale key_link machine machine_clock
    menu pc picture round save_over_kept sdl_keys settings speaker_wave web_keys win32_files)
foreach(name ${WIN32_TESTS})
  add_executable(${name}_test ${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE fd_headless GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_test PRIVATE
    FALLDOWNS_BINARY="$<TARGET_FILE:falldowns>"
    FALLDOWNS_PICTURE="${CMAKE_BINARY_DIR}/fall.pic"
    FALLDOWNS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name}_test picture)
  # One test a program: wine64 starts once for each.
  add_test(NAME ${name}_test COMMAND ${name}_test)
  set_tests_properties(${name}_test PROPERTIES TIMEOUT 300)
endforeach()
# The tests of the whole program under wine64, one wine prefix, X server
# and wineserver for all (the fixture wine), and the Linux build in build/
# to hold the Windows one against; one at a time, on the one display.
set(FALLDOWNS_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "The Linux build that the Windows build's runs are held against")
set(WINE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/windows)
add_test(NAME wine_start COMMAND bash ${WINE_TESTS}/wine_start.sh ${CMAKE_BINARY_DIR})
add_test(NAME wine_stop COMMAND bash ${WINE_TESTS}/wine_stop.sh ${CMAKE_BINARY_DIR})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
foreach(name headless window failures packages)
  add_test(NAME wine_${name} COMMAND bash ${WINE_TESTS}/wine_${name}.sh ${CMAKE_BINARY_DIR}
                                     ${FALLDOWNS_LINUX_BUILD})
  set_tests_properties(wine_${name} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 RUN_SERIAL ON)
endforeach()
get_property(ALL_TESTS DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM ALL_TESTS wine_start wine_stop)
set_tests_properties(${ALL_TESTS} PROPERTIES FIXTURES_REQUIRED wine)
# The unit tests through the emulator, in the same prefix.
set_tests_properties(${ALL_TESTS} PROPERTIES ENVIRONMENT
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")

# The picture tool is the native build's, which a Windows test cannot run.
set_property(TEST picture_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-PictureTest.TheToolDrawsTheSamePictureEveryRunWithPreviews")
