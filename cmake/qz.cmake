# Build rules shared by every folder.

set(QZ_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Wno-cast-function-type)
set(QZ_DEFINES UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 STRICT)

# Runtimes are linked statically so that each binary stands alone.
set(QZ_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# qz_library(<name> [NO_RTTI] SOURCES ... [LIBS ...])
# A static library of one subsystem folder; its folder is its include root.
function(qz_library name)
  cmake_parse_arguments(A "NO_RTTI" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC ${QZ_DEFINES})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  if(A_NO_RTTI)
    target_compile_options(${name} PRIVATE -fno-rtti)
  endif()
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

function(_qz_binary_common name)
  target_compile_definitions(${name} PRIVATE ${QZ_DEFINES})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_options(${name} PRIVATE ${QZ_STATIC_RUNTIME} -Wl,--enable-stdcall-fixup)
endfunction()

# qz_dll(<target> OUTPUT <file name without .DLL> DEF <file.def>
#        [SOURCES ...] [WHOLE ...] [LIBS ...] [EXPORTS <list file>])
# WHOLE libraries are linked whole so that every .def export resolves.
# EXPORTS names the file the export-table check compares against.
function(qz_dll name)
  cmake_parse_arguments(A "" "OUTPUT;DEF;EXPORTS" "SOURCES;WHOLE;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${A_OUTPUT} SUFFIX ".DLL")
  _qz_binary_common(${name})
  # Only what the .def names is exported.
  target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  foreach(l ${A_WHOLE})
    if(TARGET ${l})
      target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${l}>")
      # Also where another folder library links it in.
      set_property(TARGET ${name} PROPERTY LINK_LIBRARY_OVERRIDE_${l} WHOLE_ARCHIVE)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(A_EXPORTS)
    set_property(GLOBAL APPEND PROPERTY QZ_EXPORT_CHECKS
      "$<TARGET_FILE:${name}>|${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPORTS}")
  endif()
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
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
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
