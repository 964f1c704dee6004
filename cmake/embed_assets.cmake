# Writes a C++ header that holds the report page's style sheet and script as
# string constants, each with the SHA-256 the page's Content-Security-Policy
# admits it by ('sha256-<base64>'), so the binary needs no hashing of its own.
#
# cmake -DOUTPUT=header.h -DSTYLE=report.css -DSCRIPT=report.js -P embed_assets.cmake

cmake_minimum_required(VERSION 3.25)

set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")

# The base64 of the 32 bytes that `hex` (64 hex digits) spells.
function(hex_to_base64 hex result)
  set(text "")
  set(at 0)
  while(at LESS 60)  # ten groups of three bytes, four characters each
    string(SUBSTRING "${hex}" ${at} 6 group)
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 char)
      string(APPEND text "${char}")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  string(SUBSTRING "${hex}" 60 4 group)  # the last two bytes: three characters and "="
  math(EXPR value "0x${group} << 2")
  foreach(shift 12 6 0)
    math(EXPR index "(${value} >> ${shift}) & 63")
    string(SUBSTRING "${alphabet}" ${index} 1 char)
    string(APPEND text "${char}")
  endforeach()
  set(${result} "${text}=" PARENT_SCOPE)
endfunction()

set(header "// Generated from src/export/assets by cmake/embed_assets.cmake; do not edit.\n")
string(APPEND header "#pragma once\n\n#include <string_view>\n\nnamespace scan_report {\n")
foreach(asset STYLE SCRIPT)
  set(path "${${asset}}")
  file(READ "${path}" content)
  file(SHA256 "${path}" hex)
  hex_to_base64("${hex}" digest)
  # The raw string must not end early, and the text must not end its element.
  string(FIND "${content}" ")asset\"" early)
  string(TOLOWER "${content}" lowered)
  string(FIND "${lowered}" "</s" closing)
  string(FIND "${lowered}" "<!--" comment)
  if(NOT early EQUAL -1 OR NOT closing EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "${path} holds )asset\", </s or <!--, which cannot be embedded")
  endif()
  if(asset STREQUAL "STYLE")
    set(name kReportStyle)
  else()
    set(name kReportScript)
  endif()
  string(APPEND header "\ninline constexpr std::string_view ${name} = R\"asset(${content})asset\";\n")
  string(APPEND header "inline constexpr std::string_view ${name}Source = \"'sha256-${digest}'\";\n")
endforeach()
string(APPEND header "\n}  // namespace scan_report\n")
# Rewritten only when it changes, so that nothing rebuilds for nothing.
file(WRITE "${OUTPUT}.new" "${header}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
