# Run at build time by velmarin_unpack_openarena (cmake -P): empties OUT_DIR,
# then unpacks into it the files matching PATTERNS (comma-separated) from the
# OpenArena packages PK3S (comma-separated .pk3 files, each a zip), in the
# order given (file-name order, so later packages replace files as the game
# does), then writes STAMP. Emptying first keeps out files an earlier run unpacked
# from other packages. A package that cannot be unpacked fails the build: the
# tests would otherwise read fewer levels than the packages hold.
string(REPLACE "," ";" pk3s "${PK3S}")
string(REPLACE "," ";" patterns "${PATTERNS}")
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(pk3 ${pk3s})
  execute_process(COMMAND ${UNZIP} -o -qq ${pk3} ${patterns} -d ${OUT_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # 11: the package holds none of the patterns' files (the maps package no
  # textures, the textures package no levels).
  if(NOT result EQUAL 0 AND NOT result EQUAL 11)
    message(FATAL_ERROR "Could not unpack ${pk3} (unzip status ${result}): ${output}")
  endif()
endforeach()
file(WRITE ${STAMP} "")
