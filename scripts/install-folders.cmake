# Run by `cmake --install` before and after the files are put in place, so
# that `make uninstall` can remove the folders the install made and no other:
# before, which of the folders on the way to the installed files (the prefix
# and below) are not there yet; after, those of them that now are, written to
# the build folder's install_folders.txt, deepest first, without DESTDIR as
# install_manifest.txt gives the files.
#
# Set by the install script: CALCTOOLS_FOLDERS (the folders files go to,
# relative to the prefix), CALCTOOLS_FOLDERS_LIST (the file to write) and
# CALCTOOLS_FOLDERS_PHASE (before or after).
set(_prefix "${CMAKE_INSTALL_PREFIX}")
if(CALCTOOLS_FOLDERS_PHASE STREQUAL "before")
  set(CALCTOOLS_FOLDERS_MISSING)
  foreach(dir ${CALCTOOLS_FOLDERS})
    set(path "${_prefix}/${dir}")
    # Up to the prefix and its own parents, short of the root.
    while(NOT path STREQUAL "/" AND NOT path STREQUAL "")
      if(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
        list(APPEND CALCTOOLS_FOLDERS_MISSING "${path}")
      endif()
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES CALCTOOLS_FOLDERS_MISSING)
else()
  set(made)
  foreach(path ${CALCTOOLS_FOLDERS_MISSING})
    if(IS_DIRECTORY "$ENV{DESTDIR}${path}")
      list(APPEND made "${path}")
    endif()
  endforeach()
  # Deepest first: a folder is removed after the folders in it.
  list(SORT made ORDER DESCENDING)
  list(JOIN made "\n" text)
  if(made)
    string(APPEND text "\n")
  endif()
  file(WRITE "${CALCTOOLS_FOLDERS_LIST}" "${text}")
endif()
