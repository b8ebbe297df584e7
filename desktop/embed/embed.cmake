# Compiles a built page tree into the program: one assembler file that pulls
# every file in with .incbin, plus a table of paths. Nothing is read from disk
# at run time.
#
#   corvane_embed_page_tree(<target> <dir>)
#
# makes a static library <target> that defines corvane::embed::PageRoot().
# Adding, removing or changing a file of <dir> rebuilds it.
set(CORVANE_EMBED_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate.cmake)
set(CORVANE_EMBED_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/..)

function(corvane_embed_page_tree target dir)
  get_filename_component(dir "${dir}" ABSOLUTE)
  if(NOT EXISTS "${dir}/index.html")
    message(FATAL_ERROR
      "The page tree ${dir} has no index.html. Build the page first "
      "(cd web && npm run build) or point CORVANE_WEB_DIST at a built tree.")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT files)

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(list_file ${out}/files.txt)
  string(REPLACE ";" "\n" listing "${files}")
  # Rewritten only when the set of files changes, so that an unchanged tree
  # does not regenerate anything.
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${dir}\n${listing}\n" @ONLY)

  set(absolute "")
  foreach(f IN LISTS files)
    list(APPEND absolute "${dir}/${f}")
  endforeach()

  add_custom_command(
    OUTPUT ${out}/page_tree.S ${out}/page_tree.cpp
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DOUT=${out} -P ${CORVANE_EMBED_GENERATOR}
    DEPENDS ${CORVANE_EMBED_GENERATOR} ${list_file}
    COMMENT "Embedding the page tree ${dir}"
    VERBATIM)
  set_source_files_properties(${out}/page_tree.S PROPERTIES OBJECT_DEPENDS "${absolute}")
  add_library(${target} STATIC ${out}/page_tree.S ${out}/page_tree.cpp)
  target_include_directories(${target} PUBLIC ${CORVANE_EMBED_INCLUDE})
  target_link_libraries(${target} PUBLIC corvane_shell_core)
endfunction()
