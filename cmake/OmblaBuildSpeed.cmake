# What keeps a build from scratch short on a small machine. Measured on the
# tree: unity batches cut the compile time of a folder by about half (the
# same Qt, QCoro and GoogleTest headers and templates are parsed and
# instantiated once per batch instead of once per file); precompiled
# library headers, with clang instantiating their templates once in the
# header image, cut a batch by another 30 to 40 % (a services batch 47 s
# to 33 s, a unit-test batch 62 s to 38 s; with GCC, earlier, they saved
# under a tenth); the sanitizer build has no debug information (with
# clang, line tables cost a batch about a twentieth of its compile time,
# and the sanitizers' reports still name every function); mold links in a
# fraction of the time of ld.bfd.

# Repeated builds of a developer's checkout come from ccache.
option(OMBLA_PCH "Precompile the library headers of the app and the test programs" ON)
find_program(OMBLA_CCACHE ccache)
if(OMBLA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  if(OMBLA_PCH)
    # ccache caches a header image and the sources compiled with it only
    # when told that neither carries the time of its build.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${OMBLA_CCACHE})
  else()
    set(CMAKE_CXX_COMPILER_LAUNCHER ${OMBLA_CCACHE})
  endif()
endif()
if(OMBLA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without a timestamp in it, an image rebuilt from the same headers is
  # the same bytes, so what was compiled with it stays cached.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# `ombla_precompile(target [header...])`: the library headers, and any
# further ones given, precompiled for every source of the target.
function(ombla_precompile target)
  if(OMBLA_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/library.h ${ARGN})
  endif()
endfunction()

find_program(OMBLA_MOLD mold)
if(OMBLA_MOLD AND NOT CMAKE_CROSSCOMPILING)
  add_link_options(-fuse-ld=mold)
endif()

option(OMBLA_UNITY "Compile each folder's sources in batches (unity build)" OFF)
set(OMBLA_UNITY_MAX 48 CACHE STRING "Most sources in one unity batch")

# Batches never mix folders of the app: a folder's files are written
# together and kept free of clashing file-local names, so a batch of them
# compiles as one. Generated sources (moc, resources, QML caches) stay on
# their own. A whole folder makes one batch up to OMBLA_UNITY_MAX files:
# most of a batch's time under the sanitizers goes to the Qt, registry and
# model templates every batch instantiates and compiles again (about half
# a minute each), against a second or so per source, so fewer batches cost
# far less in all; a two-core machine still has enough to run side by side.
#
# `ombla_unity_by_folder(target PACK)` also packs whole folders together,
# in path order, up to OMBLA_UNITY_MAX files a batch: the test programs'
# folders are small (many hold one to five files) and each batch of them
# paid the same fixed cost again. Their file-local names are then unique
# across the whole program, not only within a folder.
function(ombla_unity_by_folder target)
  if(NOT OMBLA_UNITY)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "PACK" "" "")
  get_target_property(srcs ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  set(by_folder)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$" OR src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${src_dir})
    if(abs MATCHES "^${CMAKE_BINARY_DIR}/")
      continue()
    endif()
    get_source_file_property(generated ${abs} GENERATED)
    if(generated)
      continue()
    endif()
    get_filename_component(dir ${abs} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    list(APPEND by_folder ${key})
    list(APPEND "files_${key}" ${abs})
    set("dir_${key}" ${dir})
  endforeach()
  list(REMOVE_DUPLICATES by_folder)
  list(SORT by_folder)
  file(RELATIVE_PATH rel_root ${PROJECT_SOURCE_DIR} ${src_dir})
  # With PACK: the batch being filled, and how many files it holds.
  string(MAKE_C_IDENTIFIER "${target}" pack_name)
  set(pack_n 0)
  set(pack_i 0)
  foreach(key IN LISTS by_folder)
    list(SORT "files_${key}")
    list(LENGTH "files_${key}" count)
    if(arg_PACK AND count LESS OMBLA_UNITY_MAX)
      math(EXPR after "${pack_i} + ${count}")
      if(pack_i GREATER 0 AND after GREATER OMBLA_UNITY_MAX)
        math(EXPR pack_n "${pack_n} + 1")
        set(pack_i 0)
      endif()
      foreach(f IN LISTS "files_${key}")
        set_property(SOURCE ${f} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP
                     "${pack_name}_pack_${pack_n}")
      endforeach()
      math(EXPR pack_i "${pack_i} + ${count}")
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir_${key}})
    string(MAKE_C_IDENTIFIER "${rel}" name)
    set(i 0)
    set(n 0)
    foreach(f IN LISTS "files_${key}")
      set_property(SOURCE ${f} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${name}_${n}")
      math(EXPR i "${i} + 1")
      if(i EQUAL OMBLA_UNITY_MAX)
        set(i 0)
        math(EXPR n "${n} + 1")
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# moc follows a header's includes to learn the macros it may need, through
# every include directory it is given, and CMake gives it the compiler's
# own as well (libstdc++, /usr/include). moc then preprocesses the whole
# standard library again for each of the ~300 headers it reads: about two
# thirds of each run (3.2 s against 1.2 s on a busy machine), and the moc
# step comes before any of the app's sources can compile. What moc writes
# does not depend on those headers (it only needs the class declarations
# in ours and the macros of Qt's): the output is the same byte for byte.
# `ombla_lean_moc()` runs every target's moc through a small wrapper that
# leaves the compiler's own directories out.
function(ombla_lean_moc)
  if(NOT CMAKE_HOST_UNIX OR CMAKE_CROSSCOMPILING OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(moc Qt6::moc LOCATION)
  endif()
  set(patterns)
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND patterns "-I${dir}")
  endforeach()
  if(NOT patterns)
    return()
  endif()
  list(JOIN patterns "|" case_patterns)
  set(wrapper ${PROJECT_BINARY_DIR}/lean-moc.sh)
  file(CONFIGURE OUTPUT ${wrapper} @ONLY CONTENT [[#!/bin/sh
# Generated by cmake/OmblaBuildSpeed.cmake: runs moc without the
# compiler's own include directories (see ombla_lean_moc there).
for arg do
  shift
  case "$arg" in
    @case_patterns@) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "@moc@" "$@"
]])
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
