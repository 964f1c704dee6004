# Removes every file that "cmake --install" listed in install_manifest.txt in
# the build folder this runs in, under $DESTDIR when that is set as it was for
# the install. Folders are left, since other programs may share them.
if(NOT EXISTS install_manifest.txt)
  message(FATAL_ERROR "no install_manifest.txt here: run cmake --install on this build first")
endif()
file(STRINGS install_manifest.txt installed)
foreach(path IN LISTS installed)
  set(path "$ENV{DESTDIR}${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
