# `cmake --build build --target package`: kinwell_VERSION_ARCH.deb, with the binary in
# /usr/bin, what it reads in /usr/share/kinwell, the systemd user unit, the manual page and the
# bash completion; the dependencies come from the shared libraries the binary links.
set(KINWELL_MAINTAINER "Kinwell developers <kinwell@localhost.invalid>" CACHE STRING
    "The package's Maintainer field")

# Debian wants a copyright file and a changelog (in its own format, compressed) in
# /usr/share/doc/kinwell.
string(TIMESTAMP kinwell_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/dist/changelog
"kinwell (${PROJECT_VERSION}) unstable; urgency=medium

  * Built from the Kinwell sources.

 -- ${KINWELL_MAINTAINER}  ${kinwell_changelog_date}
")
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/dist/changelog)
install(FILES dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kinwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KINWELL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KINWELL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hug the people you love, one small goal at a time")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kinwell turns hugging the people you love into small goals: hug tasks and
complex tasks, a weekly star goal, levels, an endorphins meter,
achievements, reminder and miss-you notifications and a cloud save.

kinwell serve runs it on this computer and shows it in a browser (or on a
paired phone); a systemd user unit keeps it running.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Delivered notifications also show on the desktop through notify-send when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libnotify-bin")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install rules then see /usr as their prefix (the unit names /usr/bin/kinwell), with the
# files put in the package's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
