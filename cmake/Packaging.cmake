# Installs what a desktop needs beside the two programs (menu entry, icons, the task file type,
# AppStream data, manual pages, examples) and builds the Debian package with CPack.

set(SALESMAN_APP_ID "org.salesman.Salesman")
set(SALESMAN_SCREENSHOT_URL "https://salesman.invalid/screenshots/main-window.png"
  CACHE STRING "Address of the screenshot named in the AppStream data")
set(SALESMAN_PACKAGE_MAINTAINER "Salesman developers <salesman@localhost>"
  CACHE STRING "Maintainer field of the Debian package")

set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(package_dir ${PROJECT_SOURCE_DIR}/resources/package)
set(generated_dir ${CMAKE_BINARY_DIR}/packaging)

if(SALESMAN_BUILD_UI)
  install(FILES ${desktop_dir}/${SALESMAN_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${desktop_dir}/salesman.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/app.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME salesman.svg)
  install(FILES ${desktop_dir}/application-x-salesman-task.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

  # Menus that draw no SVG take the fixed sizes of the icon theme (48 x 48 at least).
  add_executable(salesman-render-icon ${PROJECT_SOURCE_DIR}/tools/icon-renderer/RenderIcon.cpp)
  target_link_libraries(salesman-render-icon PRIVATE Qt6::Gui salesman_warnings)
  set(rendered_icons)
  foreach(size 16 22 24 32 48 64 128 256)
    set(app_png ${generated_dir}/icons/${size}x${size}/apps/salesman.png)
    set(type_png ${generated_dir}/icons/${size}x${size}/mimetypes/application-x-salesman-task.png)
    add_custom_command(OUTPUT ${app_png} ${type_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/icons/${size}x${size}/apps
        ${generated_dir}/icons/${size}x${size}/mimetypes
      # A build with the leak checker must not fail on what Qt keeps until exit.
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:salesman-render-icon> ${PROJECT_SOURCE_DIR}/resources/icons/app.svg
        ${size} ${app_png}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:salesman-render-icon> ${desktop_dir}/application-x-salesman-task.svg
        ${size} ${type_png}
      DEPENDS salesman-render-icon ${PROJECT_SOURCE_DIR}/resources/icons/app.svg
        ${desktop_dir}/application-x-salesman-task.svg
      COMMENT "Rendering the ${size}x${size} icons")
    list(APPEND rendered_icons ${app_png} ${type_png})
  endforeach()
  add_custom_target(salesman_rendered_icons ALL DEPENDS ${rendered_icons})
  install(DIRECTORY ${generated_dir}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  configure_file(${desktop_dir}/${SALESMAN_APP_ID}.metainfo.xml.in
    ${generated_dir}/${SALESMAN_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated_dir}/${SALESMAN_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages and the changelog go in compressed, as Debian expects; -n keeps the archive free
# of a time stamp, so that a rebuild gives the same bytes.
find_program(SALESMAN_GZIP gzip REQUIRED)
set(compressed_files)
function(salesman_compress source name)
  configure_file(${source} ${generated_dir}/${name} @ONLY)
  add_custom_command(OUTPUT ${generated_dir}/${name}.gz
    COMMAND ${SALESMAN_GZIP} -9nf -k ${generated_dir}/${name}
    DEPENDS ${generated_dir}/${name}
    COMMENT "Compressing ${name}")
  set(compressed_files ${compressed_files} ${generated_dir}/${name}.gz PARENT_SCOPE)
endfunction()
salesman_compress(${PROJECT_SOURCE_DIR}/resources/man/salesman-solve.1 salesman-solve.1)
salesman_compress(${package_dir}/changelog changelog)
if(SALESMAN_BUILD_UI)
  salesman_compress(${PROJECT_SOURCE_DIR}/resources/man/salesman.1 salesman.1)
  install(FILES ${generated_dir}/salesman.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(salesman_compressed_docs ALL DEPENDS ${compressed_files})
install(FILES ${generated_dir}/salesman-solve.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/salesman)
install(FILES ${package_dir}/copyright ${generated_dir}/changelog.gz DESTINATION ${doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${doc_dir}/examples
  FILES_MATCHING PATTERN "*.dzk")

# Debian package: salesman_<version>_<arch>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME salesman)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Salesman developers")
set(CPACK_PACKAGE_CONTACT "${SALESMAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shortest round trip through a table of towns")
set(CPACK_PACKAGE_DESCRIPTION
  "Salesman finds the shortest round trip through 3 to 1000 towns: a closed
route that visits every town once by existing roads and returns to its start.
Road lengths are typed into a table (roads may be one-way or missing); the
program lists the towns in visiting order with the total length, or says that
no round trip exists. Tables are kept in .dzk task files.

The package holds the window program salesman and the command-line solver
salesman-solve, which also reads TSPLIB instances.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icons are SVG, read by a Qt plugin that no linker sees.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
