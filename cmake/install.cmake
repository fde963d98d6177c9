# Two ways to install the game, as CMake install components:
#   system   `make install` (scripts/install.sh): the game and its pictures in
#            PREFIX/lib/quorvel, where it finds them beside itself; PREFIX/bin/quorvel, a
#            link to it, which starts it from any folder (the game takes its folder from the
#            link's target); the desktop entry, the AppStream metadata, the icons in the
#            hicolor theme and the manual page. The default component, so `cmake --install`
#            gives this layout; `make deb` packages it with PREFIX /usr.
#   archive  the folder a player unpacks anywhere and runs (`make dist`, through CPack):
#            the game, its pictures, the README, the licence, and on Linux the desktop entry
#            and an icon.
# The desktop entry and the metadata are named by the application's id (docs/install.md says why).
set(QUORVEL_APP_ID io.github.quorvel.Quorvel)

set(QUORVEL_ICON_SIDES 32 64 128 256)

if(NOT WIN32)
  # The icons, drawn from the ball's pictures as the Windows icon is.
  set(icons)
  foreach(side IN LISTS QUORVEL_ICON_SIDES)
    set(icon ${CMAKE_BINARY_DIR}/desktop/icons/${side}/quorvel.png)
    quorvel_draw_icon(${icon} ${side})
    list(APPEND icons ${icon})
  endforeach()
  add_custom_target(quorvel_icons ALL DEPENDS ${icons})

  include(GNUInstallDirs)
  install(TARGETS quorvel RUNTIME DESTINATION lib/quorvel COMPONENT system)
  foreach(image IN LISTS QUORVEL_IMAGES)
    install(FILES images/${image} DESTINATION lib/quorvel/images COMPONENT system)
  endforeach()
  # A relative link, so that it holds below DESTDIR too.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/desktop/bin)
  file(CREATE_LINK ../lib/quorvel/quorvel ${CMAKE_BINARY_DIR}/desktop/bin/quorvel SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/bin/quorvel DESTINATION bin COMPONENT system)
  install(FILES packaging/${QUORVEL_APP_ID}.desktop DESTINATION share/applications
    COMPONENT system)
  install(FILES packaging/${QUORVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo
    COMPONENT system)
  foreach(side IN LISTS QUORVEL_ICON_SIDES)
    install(FILES ${CMAKE_BINARY_DIR}/desktop/icons/${side}/quorvel.png
      DESTINATION share/icons/hicolor/${side}x${side}/apps COMPONENT system)
  endforeach()
  install(FILES packaging/quorvel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT system)
endif()

install(TARGETS quorvel RUNTIME DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
foreach(image IN LISTS QUORVEL_IMAGES)
  install(FILES images/${image} DESTINATION images COMPONENT archive EXCLUDE_FROM_ALL)
endforeach()
install(FILES README.md LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
if(NOT WIN32)
  install(FILES packaging/${QUORVEL_APP_ID}.desktop ${CMAKE_BINARY_DIR}/desktop/icons/128/quorvel.png
    DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(QUORVEL_DIST_SYSTEM windows)
else()
  set(CPACK_GENERATOR TGZ)
  set(QUORVEL_DIST_SYSTEM linux)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};archive;/")
set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-${QUORVEL_DIST_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
include(CPack)
