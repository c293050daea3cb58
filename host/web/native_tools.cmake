# The tools of the build, for the machine the build runs on: this project
# again, configured with the building machine's compiler in
# build-web/native/, of which only the font tool, the picture and the icons
# are built.
include(ExternalProject)

set(FALLDOWNS_NATIVE_DIR ${CMAKE_BINARY_DIR}/native)
set(FALLDOWNS_NATIVE_PICTURE ${FALLDOWNS_NATIVE_DIR}/fall.pic)
set(FALLDOWNS_NATIVE_ICONS ${FALLDOWNS_NATIVE_DIR}/icons/falldowns.ico
    ${FALLDOWNS_NATIVE_DIR}/generated/window_icon.h)
foreach(size 32 192 256 512 maskable-512)
  list(APPEND FALLDOWNS_NATIVE_ICONS ${FALLDOWNS_NATIVE_DIR}/icons/icon-${size}.png)
endforeach()
set(FALLDOWNS_NATIVE_PAGE_TABLES ${FALLDOWNS_NATIVE_DIR}/page/tables.js)
# Under make, the native build shares the outer build's jobs.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  # Its own files brought up to date first, so that a target added since it
  # was configured is known to the make that builds it.
  set(NATIVE_BUILD $(MAKE) cmake_check_build_system COMMAND $(MAKE) make_font picture icons
                   page_tables)
else()
  set(NATIVE_BUILD ${CMAKE_COMMAND} --build <BINARY_DIR> --target make_font picture icons page_tables)
endif()
ExternalProject_Add(native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${FALLDOWNS_NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DFALLDOWNS_SDL=OFF
  BUILD_COMMAND ${NATIVE_BUILD}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${FALLDOWNS_NATIVE_DIR}/make_font ${FALLDOWNS_NATIVE_PICTURE}
                   ${FALLDOWNS_NATIVE_ICONS} ${FALLDOWNS_NATIVE_PAGE_TABLES})

add_executable(make_font IMPORTED GLOBAL)
set_target_properties(make_font PROPERTIES IMPORTED_LOCATION ${FALLDOWNS_NATIVE_DIR}/make_font)
add_dependencies(make_font native_tools)
