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
