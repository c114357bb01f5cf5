# Build rules shared by every folder.

# A warning fails the build of the project's own code: -Werror is here, not
# in the presets, so the test framework built in the same tree keeps its
# own. A warning left out on purpose is named where that is done.
set(QZ_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers -Wno-cast-function-type)
set(QZ_DEFINES UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 STRICT)

# Line tables without the variables' locations (-g1 for -g) are enough
# for a backtrace, and cost far less to compile and link than full debug
# information.
foreach(lang C CXX)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
    "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
endforeach()

# Runtimes are linked statically so that each binary stands alone.
set(QZ_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# The platform's headers, which nearly every file includes: parsed once per
# set of compiler options into a precompiled header that the targets reuse.
# The standard library's and the test framework's stay out: GCC 12 then
# warns of bounds inside their inlined string code as if it were ours.
set(QZ_PCH_HEADERS <windows.h> <winspool.h>)
# The test programs' precompiled header adds the test framework's, which
# is most of what a small test file costs to compile.
set(QZ_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
# The test programs' own code is compiled for compile time: the code under
# test keeps its libraries' options. -O1 compiles the test framework's
# templates faster than -O0, which emits every instance it inlines away.
# Line tables without the variables' locations are enough for a
# backtrace. GCC 12 reports its false bounds
# warnings in the standard library's inlined string code as the caller's
# when the headers come precompiled; they are left out here, where they
# would be the only ones, and stay on for the code under test.
set(QZ_TEST_OPTIONS -O1 -g1 -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
# The files of a target (library, program, test program) are compiled in
# batches, each as one source (a unity build): most of a small file's time
# goes to the headers and their templates, which a batch then handles
# once. Files whose file-local names would clash go in different batches
# (_qz_unity_batches).
# QZ_UNITY=OFF compiles each file alone, e.g. to see that it includes what
# it uses.
option(QZ_UNITY "Compile each target's files in batches" ON)
set(QZ_UNITY_BATCH 8)
# ccache takes a file compiled with a precompiled header only when told
# that the header's macros and time stamps need no check of their own.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# The targets a folder makes without the functions below (helper libraries
# and programs of the tests) take the same warnings once the whole tree is
# configured; the test framework's folder lies outside the source tree.
function(_qz_warnings_everywhere dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(NOT options OR NOT "-Werror" IN_LIST options)
      target_compile_options(${t} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${QZ_WARNINGS}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${d} inside)
    if(inside)
      _qz_warnings_everywhere(${d})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qz_warnings_everywhere ${CMAKE_SOURCE_DIR})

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
  _qz_precompiled_headers(${name})
  _qz_unity(${name})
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
# that loads a deliverable at run time takes only its public header. The
# root links the folder whole: only the tests' folder holds units of other
# layers (scripts/check-layers refuses them elsewhere), and the libraries
# of tests/common/, whose roots then show them, are linked by tests alone,
# which may use anything.
function(qz_headers name)
  add_library(${name} INTERFACE)
  file(RELATIVE_PATH unit ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${unit} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  _qz_clear_links(${root}/${unit})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${unit} ${root}/${unit} SYMBOLIC)
  target_include_directories(${name} INTERFACE ${root})
  target_compile_definitions(${name} INTERFACE ${QZ_DEFINES})
  set_target_properties(${name} PROPERTIES QZ_UNIT ${unit})
  set_property(GLOBAL APPEND PROPERTY QZ_INCLUDE_ROOTS "${root}|${unit}")
endfunction()

# Removes a link, or a folder of links, never following a link: the source
# tree is never touched.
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
  _qz_precompiled_headers(${name})
  _qz_unity(${name})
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

# qz_objects(<name> SOURCES ... [LIBS ...]): sources compiled once for the
# binaries that carry the same code under several names (a stand-in and its
# twins): each lists $<TARGET_OBJECTS:<name>> among its SOURCES.
function(qz_objects name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_compile_definitions(${name} PRIVATE ${QZ_DEFINES})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  _qz_precompiled_headers(${name})
  _qz_unity(${name})
endfunction()

# qz_test(<subsystem> [PREFIX] SOURCES ... [LIBS ...] [DEPENDS targets...])
# One GoogleTest executable per subsystem, one CTest test: a Wine process per
# test case would be far too slow. DEPENDS are built first (DLLs it loads).
# PREFIX runs the program in a Wine prefix of its own (wineprefix-<subsystem>
# beside the shared one), where it installs and changes what it likes while
# the other programs run: the locks of the shared prefix are not its own.
function(qz_test subsystem)
  cmake_parse_arguments(A "PREFIX" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  set(name test_${subsystem})
  add_executable(${name} ${A_SOURCES})
  _qz_binary_common(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} gmock gtest_main)
  target_compile_options(${name} PRIVATE ${QZ_TEST_OPTIONS})
  set_target_properties(${name} PROPERTIES QZ_TEST ON)
  # scripts/wine-run holds the desktop with it before the test runs.
  add_dependencies(${name} desktopkeeper ${A_DEPENDS})
  add_test(NAME ${subsystem} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${subsystem} PROPERTIES TIMEOUT 900)
  set(prefix ${QZ_WINEPREFIX})
  if(A_PREFIX)
    set(prefix ${QZ_WINEPREFIX}-${subsystem})
    # Started before the short tests that need no prefix's locks.
    set_tests_properties(${subsystem} PROPERTIES COST 1000)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QZ_GTEST_RUN};${prefix}")
  get_property(deferred DIRECTORY PROPERTY QZ_TESTS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY QZ_TESTS_DEFERRED ON)
    cmake_language(DEFER CALL _qz_order_tests)
  endif()
endfunction()

# A target of the functions above compiles its files in batches (QZ_UNITY),
# which _qz_unity_batches makes once the whole tree is configured.
function(_qz_unity name)
  if(QZ_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set_property(GLOBAL APPEND PROPERTY QZ_UNITY_TARGETS ${name})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qz_unity_batches)

# scripts/check-unity puts each target's files in batches of at most
# QZ_UNITY_BATCH files, in their order but keeping apart two files of which
# one declares file-locally a name that the other declares or means
# otherwise, or defines a macro whose name the other spells: in one batch
# the first would clash with the second or hide or rewrite its name
# without a word. Before a target compiles, the same script
# checks each batch again, in case a file changed since; a clash then
# fails the build and the next build makes new batches. Files that no
# batch holds (C sources) are compiled alone.
function(_qz_unity_batches)
  get_property(targets GLOBAL PROPERTY QZ_UNITY_TARGETS)
  set(lines)
  foreach(t ${targets})
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT unity)
      # Turned off by the target's folder.
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    set(files)
    foreach(f ${sources})
      if(f MATCHES "\\.cpp$")
        get_filename_component(f ${f} ABSOLUTE BASE_DIR ${dir})
        list(APPEND files ${f})
      endif()
    endforeach()
    string(APPEND lines "${t}|${dir}|${files}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/qz_unity)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/targets.txt.new "${lines}")
  file(COPY_FILE ${dir}/targets.txt.new ${dir}/targets.txt ONLY_IF_DIFFERENT)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-unity
      --batches ${QZ_UNITY_BATCH} ${dir}/targets.txt ${dir}/batches.cmake ${dir}/scan-cache.json
    COMMAND_ERROR_IS_FATAL ANY)
  include(${dir}/batches.cmake)
  foreach(t ${targets})
    get_target_property(batches ${t} QZ_UNITY_BATCHES)
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT batches OR NOT unity)
      continue()
    endif()
    set(all)
    foreach(b ${batches})
      string(REPLACE "," ";" files "${b}")
      list(APPEND all ${files})
    endforeach()
    if(all)
      set(stamp ${dir}/${t}.checked)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-unity --batch ${dir}/batches.cmake ${batches}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${all} ${CMAKE_SOURCE_DIR}/scripts/check-unity
        COMMENT "Checking that the batches of ${t} compile together" VERBATIM)
      add_custom_target(${t}_unity_check DEPENDS ${stamp})
      add_dependencies(${t} ${t}_unity_check)
    endif()
  endforeach()
endfunction()

# The order of a first run (later runs start the longest first, by the
# times CTest kept): the tests that install printers in the shared prefix
# run one after the other, so they come first and keep one job busy from
# start to end while the programs in prefixes of their own fill the others.
# Called once the folder has set its tests' locks.
function(_qz_order_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} COST cost)
    get_test_property(${t} RESOURCE_LOCK locks)
    if(NOT cost AND "qz_printer_install" IN_LIST locks)
      set_tests_properties(${t} PROPERTIES COST 2000)
    endif()
  endforeach()
endfunction()

# Same as qz_library with every .cpp/.c of the current folder as sources; a
# folder with no sources yet makes no target.
function(qz_folder_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    qz_library(${name} SOURCES ${srcs} ${ARGN})
  endif()
endfunction()

# qz_folder_test(<subsystem> [extra sources...] [PREFIX] [SEPARATE <piece>=<file>[,<file>...]...]
#                [LIBS ...] [DEPENDS ...])
# The test program of a folder: every .cpp of the folder but those that a
# library declared before in the same folder compiles already (helpers that
# other folders link too: they are compiled once). Each SEPARATE piece is a
# program of its own (test_<subsystem>_<piece>, CTest test
# <subsystem>_<piece>) of the named files, run in a Wine prefix of its own
# beside the other tests: for files whose tests wait long. PREFIX runs the
# program of the other files in a prefix of its own as well. Every program
# takes the extra sources (resource scripts), LIBS and DEPENDS.
# <subsystem>_TEST_TARGETS names the programs for the folder's own settings.
function(qz_folder_test subsystem)
  cmake_parse_arguments(A "PREFIX" "" "SEPARATE;LIBS;DEPENDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(folder_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${folder_targets})
    get_target_property(compiled ${t} SOURCES)
    foreach(f ${compiled})
      get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(REMOVE_ITEM srcs ${f})
    endforeach()
  endforeach()
  set(common LIBS ${A_LIBS} DEPENDS ${A_DEPENDS})
  set(programs)
  foreach(piece ${A_SEPARATE})
    if(NOT piece MATCHES "^([a-z0-9_]+)=(.+)$")
      message(FATAL_ERROR "qz_folder_test(${subsystem}): SEPARATE takes <piece>=<file>[,<file>...], not ${piece}")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REPLACE "," ";" files "${CMAKE_MATCH_2}")
    list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    foreach(f ${files})
      if(NOT f IN_LIST srcs)
        message(FATAL_ERROR "qz_folder_test(${subsystem}): ${f} is not a test file of the folder")
      endif()
    endforeach()
    list(REMOVE_ITEM srcs ${files})
    qz_test(${subsystem}_${name} PREFIX SOURCES ${files} ${A_UNPARSED_ARGUMENTS} ${common})
    list(APPEND programs test_${subsystem}_${name})
  endforeach()
  if(srcs)
    set(prefix)
    if(A_PREFIX)
      set(prefix PREFIX)
    endif()
    qz_test(${subsystem} ${prefix} SOURCES ${srcs} ${A_UNPARSED_ARGUMENTS} ${common})
    list(APPEND programs test_${subsystem})
  endif()
  set(${subsystem}_TEST_TARGETS ${programs} PARENT_SCOPE)
endfunction()

# Every target of the functions above takes a precompiled header once the
# whole tree is configured, when its final options are known: GCC refuses a
# header precompiled with other code-generation options, so the targets
# share one per kind (plain, without run-time type information) and a
# target with options of its own gets its own. CMAKE_DISABLE_PRECOMPILE_HEADERS
# turns them off, to see that every file includes what it uses.
function(_qz_precompiled_headers name)
  set_property(GLOBAL APPEND PROPERTY QZ_PCH_TARGETS ${name})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qz_assign_precompiled_headers)

function(_qz_pch_anchor name headers libs)
  set(source ${CMAKE_BINARY_DIR}/qz_pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// The precompiled header of the targets that reuse ${name}'s.\n")
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_compile_definitions(${name} PRIVATE ${QZ_DEFINES})
  target_compile_options(${name} PRIVATE ${ARGN})
  target_link_libraries(${name} PRIVATE ${libs})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(_qz_assign_precompiled_headers)
  get_property(targets GLOBAL PROPERTY QZ_PCH_TARGETS)
  set(anchors)
  foreach(t ${targets})
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(test ${t} QZ_TEST)
    set(kind plain)
    if(test)
      set(kind test)
    endif()
    if(NOT options)
      set(options)
    endif()
    foreach(o ${options})
      if(o STREQUAL "-fno-rtti" AND kind STREQUAL "plain")
        set(kind nortti)
      elseif(o IN_LIST QZ_TEST_OPTIONS AND kind STREQUAL "test")
      elseif(NOT o MATCHES "^-W|^-w$|^-g$|^-ffp-contract=|^-fno-rtti$")
        set(kind own)
      endif()
    endforeach()
    # C sources (generated RPC stubs) keep their own includes.
    get_target_property(sources ${t} SOURCES)
    foreach(s ${sources})
      if(s MATCHES "\\.c$")
        set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    if(kind STREQUAL "own")
      target_precompile_headers(${t} PRIVATE ${QZ_PCH_HEADERS})
    else()
      if(NOT kind IN_LIST anchors)
        list(APPEND anchors ${kind})
        set(options ${QZ_WARNINGS})
        set(headers ${QZ_PCH_HEADERS})
        set(libs)
        if(kind STREQUAL "nortti")
          list(APPEND options -fno-rtti)
        elseif(kind STREQUAL "test")
          list(APPEND options ${QZ_TEST_OPTIONS})
          list(APPEND headers ${QZ_PCH_TEST_HEADERS})
          set(libs gmock)
        endif()
        _qz_pch_anchor(qz_pch_${kind} "${headers}" "${libs}" ${options})
      endif()
      target_precompile_headers(${t} REUSE_FROM qz_pch_${kind})
    endif()
  endforeach()
endfunction()

# qz_widl_stubs(<target> <idl> <c|s> [widl options...]): runs widl over an
# interface for this build's architecture and adds the client (c) or server
# (s) stub and the header to the target; the options (a -D of the interface)
# go to both runs.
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
    COMMAND ${widl} ${ARGN} -Oif -h -o ${dir}/${base}.h ${idl}
    COMMAND ${widl} ${ARGN} -Oif -${kind} -o ${dir}/${base}_${kind}.c ${idl}
    DEPENDS ${idl} VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${base}_${kind}.c ${dir}/${base}.h)
  # widl's generated stubs are not ours to mend: their warnings are off.
  set_source_files_properties(${dir}/${base}_${kind}.c PROPERTIES COMPILE_OPTIONS -w)
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE rpcrt4)
endfunction()
