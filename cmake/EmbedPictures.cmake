# Turns the committed built-in pictures into a C++ include at configure time; CMake configures
# again when one of them changes.
function(sorvikan_embed_pictures out)
  set(_content "// Generated from resources/pictures/ by cmake/EmbedPictures.cmake.\n")
  foreach(id ${ARGN})
    set(_file ${PROJECT_SOURCE_DIR}/resources/pictures/${id}.jpg)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
    file(READ ${_file} _hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(APPEND _content "inline constexpr unsigned char kPicture${id}[] = {${_bytes}};\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${_content}" @ONLY)
endfunction()
