# cmake -DLIST=<files.txt> -DOUT=<dir> -P generate.cmake
# files.txt: the tree's folder on the first line, then one relative path a line.
file(STRINGS "${LIST}" lines ENCODING UTF-8)
list(POP_FRONT lines dir)
if(NOT EXISTS "${dir}/index.html")
  message(FATAL_ERROR "The page tree ${dir} has no index.html: build the page first.")
endif()

function(quote out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(asm "// Generated from ${dir}; do not edit.\n    .section .rodata\n")
set(decls "")
set(table "")
set(i 0)
foreach(path IN LISTS lines)
  if(path STREQUAL "")
    continue()
  endif()
  quote(abs "${dir}/${path}")
  quote(rel "${path}")
  string(APPEND asm
    "    .balign 16\n"
    "    .globl corvane_page_${i}\n    .hidden corvane_page_${i}\n"
    "corvane_page_${i}:\n    .incbin ${abs}\n"
    "corvane_page_${i}_end:\n    .byte 0\n"
    "    .balign 8\n"
    "    .globl corvane_page_${i}_size\n    .hidden corvane_page_${i}_size\n"
    "corvane_page_${i}_size:\n    .quad corvane_page_${i}_end - corvane_page_${i}\n")
  string(APPEND decls
    "extern const unsigned char corvane_page_${i}[];\n"
    "extern const std::uint64_t corvane_page_${i}_size;\n")
  string(APPEND table "      {${rel}, corvane_page_${i}, static_cast<std::size_t>(corvane_page_${i}_size)},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")

set(cpp "// Generated from ${dir}; do not edit.
#include <cstddef>
#include <cstdint>

#include \"embed/page_root.h\"

extern \"C\" {
${decls}}

namespace corvane::embed {

const shell::PageTree& PageRoot() {
  static const shell::PageFile files[] = {
${table}  };
  static const shell::PageTree tree(files);
  return tree;
}

}  // namespace corvane::embed
")

file(WRITE "${OUT}/page_tree.S" "${asm}")
file(WRITE "${OUT}/page_tree.cpp" "${cpp}")
