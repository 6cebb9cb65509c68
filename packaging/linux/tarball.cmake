# Packs the tarball for every distribution from a built linux tree: a folder
# NAME holding what `cmake --install` puts under a prefix (the files of the
# .deb, stripped) and install.sh at its top, as OUT_DIR/NAME.tar.gz.
#   cmake -DBUILD_DIR=DIR -DNAME=NAME -DSTAGE_DIR=DIR -DOUT_DIR=DIR -P tarball.cmake
foreach(var BUILD_DIR NAME STAGE_DIR OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "tarball.cmake needs -D${var}=...")
  endif()
endforeach()
# GNU tar, for the sorted entries and the owner it records.
find_program(TAR_PROGRAM tar REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(folder ${STAGE_DIR}/${NAME})
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${folder} --strip
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/install.sh DESTINATION ${folder}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The files have the modes of the install rules; the directories get theirs
# here, whatever the umask of the one who packs.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${folder}/*)
foreach(entry ${folder} ${entries})
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

# Owned by root whoever packs it, gzip without a name or time stamp; written
# beside the tarball first, so that a failed run leaves no half tarball under
# its name.
file(MAKE_DIRECTORY ${OUT_DIR})
set(tarball ${OUT_DIR}/${NAME}.tar.gz)
execute_process(
  COMMAND ${TAR_PROGRAM} --sort=name --owner=0 --group=0 --numeric-owner -C ${STAGE_DIR} -cf - ${NAME}
  COMMAND ${GZIP_PROGRAM} -9n
  OUTPUT_FILE ${tarball}.part
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${tarball}.part ${tarball})
