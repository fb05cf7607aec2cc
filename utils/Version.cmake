# The version text of utils/Version.cpp comes from BRISVANE_VERSION (top CMakeLists.txt);
# only that file is built with it, so a new version rebuilds one file.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Version.cpp PROPERTIES
  COMPILE_DEFINITIONS "BRISVANE_VERSION_TEXT=\"${BRISVANE_VERSION}\"")
