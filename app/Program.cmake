# The Brisvane program: its entry, the application object and start-up pieces (as the
# library app_core, which tests link too), resources and the files shipped beside it.
# The crash dump's filter and its writer's work, also linked by the writer program.
add_library(crash_dump STATIC ${CMAKE_CURRENT_LIST_DIR}/CrashDump.cpp)
target_include_directories(crash_dump PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(crash_dump PUBLIC utils shell32 ntdll)
add_library(app_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/App.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DelayLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OtherInstances.cpp)
target_include_directories(app_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(app_core PUBLIC crash_dump kernel services meeting windows_ui sdk_wrapper ui_controls ui_core
  utils dbghelp shell32 ole32 oleaut32 uuid user32 gdi32)

# The icon is generated (a small drawing), so the repository holds no binary for it.
find_program(BRISVANE_PYTHON3 python3 REQUIRED)
set(BRISVANE_ICON ${CMAKE_CURRENT_BINARY_DIR}/brisvane.ico CACHE INTERNAL "the program icon, drawn at build time")
add_custom_command(OUTPUT ${BRISVANE_ICON}
  COMMAND ${BRISVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${BRISVANE_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py
  COMMENT "Drawing the program icon")
add_custom_target(brisvane_icon DEPENDS ${BRISVANE_ICON})

# The skin archive (resource ZIPRES 130, Simplified Chinese): the skins folder names
# the file in the global property BRISVANE_SKIN_ARCHIVE and builds it with the target
# brisvane_skin_archive once it exists.
get_property(BRISVANE_SKIN_ARCHIVE GLOBAL PROPERTY BRISVANE_SKIN_ARCHIVE)
set(BRISVANE_SKIN_RESOURCE "")
if(BRISVANE_SKIN_ARCHIVE)
  set(BRISVANE_SKIN_RESOURCE "LANGUAGE 4, 2\n130 ZIPRES \"${BRISVANE_SKIN_ARCHIVE}\"\nLANGUAGE 0, 0")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/Brisvane.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Brisvane.rc @ONLY)
set(rc_deps ${BRISVANE_ICON})
if(BRISVANE_SKIN_ARCHIVE)
  list(APPEND rc_deps ${BRISVANE_SKIN_ARCHIVE})
endif()
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Brisvane.rc PROPERTIES OBJECT_DEPENDS "${rc_deps}")

add_executable(Brisvane WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/Brisvane.rc)
target_link_libraries(Brisvane PRIVATE app_core)
add_dependencies(Brisvane brisvane_icon)
target_link_options(Brisvane PRIVATE -municode)
if(TARGET brisvane_skin_archive)
  add_dependencies(Brisvane brisvane_skin_archive)
endif()

# The display adapters' program, beside Brisvane.exe: the machine description's adapter
# query runs in it (utils/UtilitySystem.cpp).
add_executable(DisplayAdapters WIN32 ${CMAKE_CURRENT_LIST_DIR}/DisplayAdapters.cpp)
target_link_libraries(DisplayAdapters PRIVATE utils)
target_link_options(DisplayAdapters PRIVATE -municode)
add_dependencies(Brisvane DisplayAdapters)
# The crash dump writer, beside Brisvane.exe: started at the program's start, it writes
# the dump of a fault from outside the faulted process (app/CrashDump.cpp).
add_executable(CrashDumpWriter WIN32 ${CMAKE_CURRENT_LIST_DIR}/CrashDumpWriter.cpp)
target_link_libraries(CrashDumpWriter PRIVATE crash_dump)
target_link_options(CrashDumpWriter PRIVATE -municode)
add_dependencies(Brisvane CrashDumpWriter)
# Test programs that describe the machine get it beside them too.
function(brisvane_copy_adapter_program target)
  add_dependencies(${target} DisplayAdapters)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:DisplayAdapters> $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# Libraries that the login window's first paint does not need are delay-loaded: each is
# loaded at the first call into it instead of before WinMain (the common controls, first
# needed for a tooltip, the crash dump helper, the display adapters' query, the update's
# signature check, sockets and certificates, the random source of TLS, the shell, and the
# meeting SDK, first called once the key reply is in). A library that cannot be found still ends the program at start, as a missing
# import does (app/DelayLoad.cpp). Each delay-import library is made from the ordinary
# import library, under the ordinary one's name in a folder the linker searches first,
# so that every "-l<name>" of the program's libraries takes it; the meeting SDK's, named
# by its path, is linked whole ahead of everything else.
set(brisvane_delay_dir ${CMAKE_CURRENT_BINARY_DIR}/delay)
set(brisvane_delay_libs "")
set(brisvane_delay_loaded comctl32 dbghelp dxgi wintrust ws2_32 crypt32 bcrypt shell32)
set(brisvane_x86 OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(brisvane_x86 ON)  # the system's 32-bit libraries also import by undecorated names
endif()
foreach(lib IN LISTS brisvane_delay_loaded)
  find_library(BRISVANE_IMPORT_LIB_${lib} NAMES ${lib} REQUIRED)
  set(out ${brisvane_delay_dir}/lib${lib}.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DAR=${CMAKE_AR} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIB=${BRISVANE_IMPORT_LIB_${lib}}
            -DDLL=${lib}.dll -DOUT=${out} -DX86=${brisvane_x86} -DKILL_AT=${brisvane_x86}
            -P ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake ${BRISVANE_IMPORT_LIB_${lib}}
    COMMENT "Making the delay-import library of ${lib}.dll"
    VERBATIM)
  list(APPEND brisvane_delay_libs ${out})
endforeach()
target_link_options(Brisvane PRIVATE -L${brisvane_delay_dir})
if(TARGET meeting_sdk)
  # Our own DLL exports its names as the compiler made them: no undecorating.
  set(out ${brisvane_delay_dir}/sdk/libsdk_delay.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DAR=${CMAKE_AR} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIB=$<TARGET_LINKER_FILE:meeting_sdk>
            -DDLL=$<TARGET_FILE_NAME:meeting_sdk> -DOUT=${out} -DX86=${brisvane_x86} -DKILL_AT=OFF
            -P ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/DelayImportLib.cmake meeting_sdk $<TARGET_LINKER_FILE:meeting_sdk>
    COMMENT "Making the delay-import library of the meeting SDK"
    VERBATIM)
  list(APPEND brisvane_delay_libs ${out})
  target_link_options(Brisvane PRIVATE -Wl,--whole-archive ${out} -Wl,--no-whole-archive)
endif()
set(brisvane_delay_names ${brisvane_delay_loaded})
list(TRANSFORM brisvane_delay_names APPEND .dll)
if(TARGET meeting_sdk)
  list(APPEND brisvane_delay_names $<TARGET_FILE_NAME:meeting_sdk>)
endif()
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/DelayLoad.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "BRISVANE_DELAY_LOADED=\"$<JOIN:${brisvane_delay_names},$<COMMA>>\"")
add_custom_target(brisvane_delay_imports DEPENDS ${brisvane_delay_libs})
add_dependencies(Brisvane brisvane_delay_imports)
set_property(TARGET Brisvane APPEND PROPERTY LINK_DEPENDS ${brisvane_delay_libs})
# Not one of them may stay in the ordinary import table, or it loads at start again.
add_custom_command(TARGET Brisvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:Brisvane>
          "-DDELAY_LOADED=$<JOIN:${brisvane_delay_names},;>" -P ${CMAKE_CURRENT_LIST_DIR}/CheckImports.cmake
  VERBATIM)
# The meeting SDK: the program delay-loads the stand-in sdk.dll (its delay-import
# library above takes the place of the import library sdk_wrapper carries); the
# stand-in is copied beside the executable. node.dll (loaded at run time,
# optional) goes there the same way once its stand-in exists.
if(COMMAND brisvane_copy_meeting_sdk)
  brisvane_copy_meeting_sdk(Brisvane)
endif()

# The web engine (the stand-in "node.dll") goes beside the program, which loads it
# from its own folder at start-up and runs on without it.
if(TARGET node)
  add_custom_target(brisvane_web_engine ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:node> $<TARGET_FILE_DIR:Brisvane>/node.dll
    COMMENT "Placing the web engine beside Brisvane.exe")
  add_dependencies(brisvane_web_engine node)
endif()

# The countdown overlay goes beside the program, which starts it from its own folder
# when a meeting begins.
if(TARGET Tallowick)
  add_custom_target(brisvane_overlay ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Tallowick> $<TARGET_FILE_DIR:Brisvane>/Tallowick.exe
    COMMENT "Placing Tallowick.exe beside Brisvane.exe")
  add_dependencies(brisvane_overlay Tallowick)
endif()

# The language files ship beside the program as "lang/".
if(COMMAND brisvane_copy_lang)
  brisvane_copy_lang(Brisvane)
endif()

if(BRISVANE_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/bench/Bench.cmake OPTIONAL)
endif()
