# The Debian package, made from this build and checked by packaging/check-package: lintian, the desktop and AppStream
# entries, the files and dependencies; then installed with apt-get in a minimal Debian 12 (made once with debootstrap
# and cached in /var/cache/k7310; about 2 minutes the first time, 40 s after), every program started (the windows
# offscreen against the installed simulator) and purged, the file list compared. K7310_PACKAGE_INSTALL=host installs
# on this machine instead. Only where the packaging tools are (scripts/setup --package), never in a sanitizer build;
# skipped when not root.
find_program(K7310_LINTIAN lintian)
find_program(K7310_APPSTREAMCLI appstreamcli)
find_program(K7310_DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(K7310_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(K7310_DEBOOTSTRAP debootstrap)
if(NOT K7310_SANITIZE AND NOT K7310_BUILD_FUZZ AND K7310_LINTIAN AND K7310_APPSTREAMCLI AND K7310_DESKTOP_FILE_VALIDATE
   AND K7310_DPKG_SHLIBDEPS AND K7310_RSVG_CONVERT AND K7310_DEBOOTSTRAP)
  set(_require)
  foreach(_program IN LISTS K7310_PACKAGED_PROGRAMS)
    list(APPEND _require --require ${_program})
  endforeach()
  add_test(NAME test_package
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-package ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package-test
      --install chroot ${_require})
  set_tests_properties(test_package PROPERTIES LABELS package TIMEOUT 900 SKIP_RETURN_CODE 77)
endif()
