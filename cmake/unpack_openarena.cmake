# Run at build time by velmarin_unpack_openarena (cmake -P): unpacks the
# files matching PATTERNS (comma-separated) from every OpenArena package
# (.pk3, a zip) in PK3_DIR into OUT_DIR, in file-name order so later packages
# replace files as the game does, then writes STAMP.
file(GLOB pk3s ${PK3_DIR}/*.pk3)
list(SORT pk3s)
string(REPLACE "," ";" patterns "${PATTERNS}")
file(MAKE_DIRECTORY ${OUT_DIR})
foreach(pk3 ${pk3s})
  execute_process(COMMAND ${UNZIP} -o -qq ${pk3} ${patterns} -d ${OUT_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # 11: the package holds none of the patterns' files, as most do.
  if(NOT result EQUAL 0 AND NOT result EQUAL 11)
    message(WARNING "Could not unpack ${pk3} (unzip status ${result}): ${output}")
  endif()
endforeach()
file(WRITE ${STAMP} "")
