# The tests on Windows (scripts/windows.sh builds them in build-windows/),
# which CTest runs through wine64, the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR: the unit tests that need no POSIX calls,
# and the Win32 forms' own. The rest of Windows, the window, the packages,
# is tested by tests/windows/stage.sh. GoogleTest is built from Debian's
# source of it, with the game's compiler.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(WIN32_TESTS bot elements key_link machine menu pc picture round sdl_clock
    sdl_keys sdl_scale sdl_wave web_keys web_store win32_files)
foreach(name ${WIN32_TESTS})
  add_executable(${name}_test ${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE fd_headless fd_png GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_test PRIVATE
    FALLDOWNS_BINARY="$<TARGET_FILE:falldowns>"
    FALLDOWNS_PICTURE="${CMAKE_BINARY_DIR}/fall.pic"
    FALLDOWNS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name}_test picture)
  # One test a program: wine64 starts once for each.
  add_test(NAME ${name}_test COMMAND ${name}_test)
  set_tests_properties(${name}_test PROPERTIES TIMEOUT 300)
endforeach()
# The picture tool is the native build's, which a Windows test cannot run.
set_tests_properties(picture_test PROPERTIES
  ENVIRONMENT "GTEST_FILTER=-PictureTest.TheToolDrawsTheSamePictureEveryRunWithPreviews")
