# brisvane_copy_lang(<target>): copies the shipped language files (skins/lang/*.json) into
# "lang/" beside the target's executable whenever they change.
set(BRISVANE_LANG_SOURCE_DIR ${PROJECT_SOURCE_DIR}/skins/lang CACHE INTERNAL "language files")

function(brisvane_copy_lang target)
  file(GLOB lang_files CONFIGURE_DEPENDS ${BRISVANE_LANG_SOURCE_DIR}/*.json)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_lang.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/lang
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${lang_files} $<TARGET_FILE_DIR:${target}>/lang/
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${lang_files}
    COMMENT "Copying language files for ${target}"
    VERBATIM)
  add_custom_target(${target}_lang DEPENDS ${stamp})
  add_dependencies(${target} ${target}_lang)
endfunction()
