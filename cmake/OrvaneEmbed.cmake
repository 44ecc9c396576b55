# orvane_embed_text(<template> <output> <variable> <file> <delimiter>)
# Builds a source that holds a text file, so the file stays an ordinary file in the
# tree (a script, a template) while the library carries it. <file> is read into
# <variable> and <template> configured into <output> (@ONLY), where the template puts
# @<variable>@ into the raw string literal R"<delimiter>(...)<delimiter>". The
# configure runs again when the file changes, and fails when the file holds the
# literal's end.
function(orvane_embed_text template output variable file delimiter)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(FIND "${text}" ")${delimiter}\"" end_of_literal)
  if(NOT end_of_literal EQUAL -1)
    message(FATAL_ERROR "${file} holds the delimiter of its embedding")
  endif()
  set(${variable} "${text}")
  configure_file(${template} ${output} @ONLY)
endfunction()

# orvane_embed_binary(<template> <output> <variable> <file>)
# Builds a source that holds a binary file the build takes from outside the tree (a
# font from a system package), so the library never reads it at run time and the
# repository never holds it. <file> is read into <variable> as a sequence of adjacent
# string literals of hexadecimal escapes (the literal's own terminating zero is not
# part of the file: take sizeof - 1), and <template> configured into <output>
# (@ONLY). The configure fails when the file is missing and runs again when it
# changes; the output is rewritten only when its contents change.
function(orvane_embed_binary template output variable file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "cannot embed '${file}': the file does not exist")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} bytes HEX)
  # Every byte as \xHH: an escape is always followed by another one or by the quote,
  # so no escape swallows the digits of the next byte. 64 bytes (256 characters) a
  # line, each line a literal of its own.
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${bytes}")
  string(REPEAT "." 256 line)
  string(REGEX REPLACE "(${line})" "\\1\"\n\"" escaped "${escaped}")
  set(${variable} "\"${escaped}\"")
  configure_file(${template} ${output} @ONLY)
endfunction()
