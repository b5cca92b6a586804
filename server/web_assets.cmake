# The web page's files (server/web/: HTML, CSS, JavaScript modules, SVG) are built
# into process-heat-server, which serves them at GET / and GET /NAME with their
# content types; no request reads a file, and the package carries them inside the
# program. Editing a file reconfigures and rebuilds. Each file is compressed here once,
# gzip -9 and, where Debian's brotli is installed, brotli at its best: the server
# compresses none of them while it runs.
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(BROTLI_PROGRAM brotli)
set(WEB_COMPRESSED_DIR ${CMAKE_CURRENT_BINARY_DIR}/web-compressed)
file(MAKE_DIRECTORY ${WEB_COMPRESSED_DIR})

# `path` compressed by `command` (its output on standard output) as C array bytes.
function(compressed_bytes out path)
  get_filename_component(name ${path} NAME)
  execute_process(COMMAND ${ARGN} ${path} OUTPUT_FILE ${WEB_COMPRESSED_DIR}/${name}.out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compress ${path} with ${ARGN}")
  endif()
  file(READ ${WEB_COMPRESSED_DIR}/${name}.out hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
file(GLOB WEB_ASSET_FILES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*.html ${CMAKE_CURRENT_SOURCE_DIR}/web/*.css
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*.js ${CMAKE_CURRENT_SOURCE_DIR}/web/*.svg)
list(SORT WEB_ASSET_FILES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEB_ASSET_FILES})

set(WEB_ASSET_ARRAYS "")
set(WEB_ASSET_ENTRIES "")
set(index 0)
foreach(path IN LISTS WEB_ASSET_FILES)
  get_filename_component(name ${path} NAME)
  get_filename_component(ext ${path} LAST_EXT)
  if(ext STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  else()
    set(type "image/svg+xml")
  endif()
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REPLACE "." "\\\\." pattern "/${name}")
  string(APPEND WEB_ASSET_ARRAYS "constexpr char kAsset${index}[] = {${bytes}};\n")
  compressed_bytes(gzip_bytes ${path} ${GZIP_PROGRAM} -9 -n -c)
  string(APPEND WEB_ASSET_ARRAYS "constexpr char kAsset${index}Gzip[] = {${gzip_bytes}};\n")
  set(brotli "std::string_view()")
  if(BROTLI_PROGRAM)
    compressed_bytes(brotli_bytes ${path} ${BROTLI_PROGRAM} -q 11 -c)
    string(APPEND WEB_ASSET_ARRAYS "constexpr char kAsset${index}Brotli[] = {${brotli_bytes}};\n")
    set(brotli "std::string_view(kAsset${index}Brotli, sizeof kAsset${index}Brotli)")
  endif()
  string(APPEND WEB_ASSET_ENTRIES
         "    {\"/${name}\", \"${pattern}\", \"${type}\", std::string_view(kAsset${index}, sizeof kAsset${index}),\n"
         "     std::string_view(kAsset${index}Gzip, sizeof kAsset${index}Gzip), ${brotli}},\n")
  math(EXPR index "${index} + 1")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/web_assets.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/web_assets.cpp @ONLY)
