# Build rules shared by every folder.

set(QZ_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Wno-cast-function-type)
set(QZ_DEFINES UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 STRICT)

# Runtimes are linked statically so that each binary stands alone.
set(QZ_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# The layer table: QZ_USES_<unit> is every unit the unit may use.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt qz_layer_lines REGEX "^[a-z].*:")
set(QZ_UNITS)
foreach(line ${qz_layer_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${line}")
  string(STRIP "${CMAKE_MATCH_1}" unit)
  string(REGEX MATCHALL "[^ \t]+" direct "${CMAKE_MATCH_2}")
  list(APPEND QZ_UNITS ${unit})
  set(qz_direct_${unit} ${direct})
endforeach()
function(_qz_uses unit out)
  set(result)
  foreach(u ${qz_direct_${unit}})
    if(u STREQUAL "*")
      set(result ${QZ_UNITS})
    else()
      _qz_uses(${u} deeper)
      list(APPEND result ${u} ${deeper})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qz_library(<name> [NO_RTTI] SOURCES ... [LIBS ...])
# A static library of one folder. Its include root holds only its own folder
# under its path from the source root, so users write "modeldata/CfgDat.h"
# and reach no header of a library they do not link. A project library in
# LIBS must be one the layer table lets this folder use.
function(qz_library name)
  cmake_parse_arguments(A "NO_RTTI" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  qz_headers(${name}_headers)
  file(RELATIVE_PATH unit ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${name}_headers)
  set_target_properties(${name} PROPERTIES QZ_UNIT ${unit})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  if(A_NO_RTTI)
    target_compile_options(${name} PRIVATE -fno-rtti)
  endif()
  if(A_LIBS)
    _qz_layer_unit(${unit} layer)
    if(layer)
      _qz_uses(${layer} allowed)
      foreach(l ${A_LIBS})
        if(TARGET ${l})
          get_target_property(used ${l} QZ_UNIT)
          if(used)
            _qz_layer_unit(${used} used_layer)
            if(used_layer AND NOT used_layer STREQUAL layer AND NOT used_layer IN_LIST allowed)
              message(FATAL_ERROR "${unit} may not link ${l} (${used_layer}): see cmake/layers.txt")
            endif()
          endif()
        endif()
      endforeach()
    endif()
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    # The headers alone carry the headers of what they include.
    foreach(l ${A_LIBS})
      if(TARGET ${l}_headers)
        target_link_libraries(${name}_headers INTERFACE ${l}_headers)
      elseif(TARGET ${l})
        get_target_property(type ${l} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
          target_link_libraries(${name}_headers INTERFACE ${l})
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# qz_headers(<name>): the headers of the current folder alone, under its path
# from the source root, for a user that links none of its code: a program
# that loads a deliverable at run time takes only its public header.
function(qz_headers name)
  add_library(${name} INTERFACE)
  file(RELATIVE_PATH unit ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${unit} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  _qz_clear_links(${root}/${unit})
  _qz_link_folder(${unit} ${root}/${unit})
  target_include_directories(${name} INTERFACE ${root})
  target_compile_definitions(${name} INTERFACE ${QZ_DEFINES})
  set_target_properties(${name} PROPERTIES QZ_UNIT ${unit})
  set_property(GLOBAL APPEND PROPERTY QZ_INCLUDE_ROOTS "${root}|${unit}")
endfunction()

# Links a folder of the source tree into an include root. A folder that
# holds units of its own (statuscore/ holds statuscore/status/) is made
# real and gets a link for each entry but those units, so that a unit's
# root shows only its own folder; a new entry there reconfigures.
function(_qz_link_folder folder target)
  set(nested FALSE)
  foreach(u ${QZ_UNITS})
    if(u MATCHES "^${folder}/")
      set(nested TRUE)
    endif()
  endforeach()
  if(NOT nested)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${target} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${target})
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${folder}
    ${CMAKE_SOURCE_DIR}/${folder}/*)
  foreach(entry ${entries})
    if(NOT "${folder}/${entry}" IN_LIST QZ_UNITS)
      _qz_link_folder(${folder}/${entry} ${target}/${entry})
    endif()
  endforeach()
endfunction()

# Removes what _qz_link_folder made: links, and the real folders that held
# them. It never follows a link, so the source tree is never touched.
function(_qz_clear_links path)
  if(IS_SYMLINK ${path})
    file(REMOVE ${path})
  elseif(IS_DIRECTORY ${path})
    file(GLOB entries LIST_DIRECTORIES true ${path}/*)
    foreach(entry ${entries})
      _qz_clear_links(${entry})
    endforeach()
    file(REMOVE_RECURSE ${path})
  endif()
endfunction()

# The deepest unit of the layer table whose folder holds the given folder.
function(_qz_layer_unit folder out)
  set(best)
  foreach(u ${QZ_UNITS})
    if(folder STREQUAL u OR folder MATCHES "^${u}/")
      string(LENGTH "${u}" n)
      string(LENGTH "${best}" m)
      if(n GREATER m)
        set(best ${u})
      endif()
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

function(_qz_binary_common name)
  target_compile_definitions(${name} PRIVATE ${QZ_DEFINES})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_options(${name} PRIVATE ${QZ_STATIC_RUNTIME} -Wl,--enable-stdcall-fixup)
endfunction()

# qz_dll(<target> OUTPUT <file name without .DLL> DEF <file.def>
#        [SOURCES ...] [LIBS ...] [CHECK_EXPORTS])
# Only what the .def names is exported. The folder libraries in LIBS, and
# the folder libraries beneath them, go in whole, once each: the 32-bit
# .def names exports without their stdcall decoration, which the linker
# matches only against code already taken in. CHECK_EXPORTS has
# scripts/test compare the built export table with the .def.
function(qz_dll name)
  cmake_parse_arguments(A "CHECK_EXPORTS" "OUTPUT;DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${A_OUTPUT} SUFFIX ".DLL")
  _qz_binary_common(${name})
  target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _qz_folder_libraries("${A_LIBS}" whole)
  if(whole)
    set(files)
    foreach(l ${whole})
      list(APPEND files $<TARGET_FILE:${l}>)
    endforeach()
    target_link_options(${name} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive)
  endif()
  if(A_CHECK_EXPORTS)
    set_property(GLOBAL APPEND PROPERTY QZ_EXPORT_CHECKS "$<TARGET_FILE:${name}>|${A_DEF}")
  endif()
endfunction()

# The folder libraries among the given ones and beneath them, each once.
function(_qz_folder_libraries libs out)
  set(result)
  set(queue ${libs})
  while(queue)
    list(POP_FRONT queue l)
    if(NOT TARGET ${l} OR l IN_LIST result)
      continue()
    endif()
    get_target_property(type ${l} TYPE)
    get_target_property(unit ${l} QZ_UNIT)
    if(type STREQUAL "STATIC_LIBRARY" AND unit)
      list(APPEND result ${l})
      get_target_property(deps ${l} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qz_exe(<target> [OUTPUT <name>] [GUI] SOURCES ... [LIBS ...])
function(qz_exe name)
  cmake_parse_arguments(A "GUI" "OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  endif()
  if(A_GUI)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  _qz_binary_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# qz_test(<subsystem> SOURCES ... [LIBS ...] [DEPENDS targets...])
# One GoogleTest executable per subsystem, one CTest test: a Wine process per
# test case would be far too slow. DEPENDS are built first (DLLs it loads).
function(qz_test subsystem)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  set(name test_${subsystem})
  add_executable(${name} ${A_SOURCES})
  _qz_binary_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  # scripts/wine-run holds the desktop with it before the test runs.
  add_dependencies(${name} desktopkeeper ${A_DEPENDS})
  add_test(NAME ${subsystem} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${subsystem} PROPERTIES TIMEOUT 900)
endfunction()

# Same as qz_library/qz_test with every .cpp/.c/.rc of the current folder as
# sources; a folder with no sources yet makes no target.
function(qz_folder_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    qz_library(${name} SOURCES ${srcs} ${ARGN})
  endif()
endfunction()

function(qz_folder_test subsystem)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    qz_test(${subsystem} SOURCES ${srcs} ${ARGN})
  endif()
endfunction()

# qz_widl_stubs(<target> <idl> <c|s>): runs widl over an interface for this
# build's architecture and adds the client (c) or server (s) stub and the
# header to the target.
function(qz_widl_stubs target idl kind)
  if(QZ_BITS EQUAL 64)
    set(widl x86_64-w64-mingw32-widl)
  else()
    set(widl i686-w64-mingw32-widl)
  endif()
  get_filename_component(base ${idl} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-widl)
  add_custom_command(OUTPUT ${dir}/${base}.h ${dir}/${base}_${kind}.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${widl} -Oif -h -o ${dir}/${base}.h ${idl}
    COMMAND ${widl} -Oif -${kind} -o ${dir}/${base}_${kind}.c ${idl}
    DEPENDS ${idl} VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${base}_${kind}.c ${dir}/${base}.h)
  set_source_files_properties(${dir}/${base}_${kind}.c PROPERTIES COMPILE_OPTIONS -w)
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE rpcrt4)
endfunction()
