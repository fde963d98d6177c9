# Runs quorvel-replay on one script and checks what it printed.
#
#   cmake -DREPLAY=<tool> -DSCRIPT=<file.script> -DEXPECTED=<file.expected> -DWORK_DIR=<dir>
#         [-DEMULATOR=<command>]
#         [-DEXIT_CODE=<n>] [-DSTDERR_MATCH=<regex>]
#         [-DIMAGES=<folder> -DDROP_IMAGE=<file>]
#         [-DSHOTS=<file.shots> -DSHOT_WIDTH=<w> -DSHOT_HEIGHT=<h>]
#         -P run_replay.cmake
#
# Standard output must equal EXPECTED byte for byte, line ends included, on every system, and
# the exit status EXIT_CODE (0 if not given). A failing run must say why on standard error
# (matching STDERR_MATCH); a passing run must print nothing there. EMULATOR runs a tool built
# for another system (Wine). DROP_IMAGE runs the tool on a copy of IMAGES without that file.
# SHOTS lists the files the script saves, one a line with the SHA-256 of its expected bytes:
# each must be a 24-bit BMP of the drawing area's size holding exactly those bytes, so one
# pixel out of place fails, and both platforms are held to the same pictures.
cmake_minimum_required(VERSION 3.25)

foreach(required REPLAY SCRIPT EXPECTED WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_replay.cmake needs -D${required}=...")
  endif()
endforeach()
# The tool runs in a folder of its own, so relative paths are taken from here first.
foreach(path REPLAY SCRIPT EXPECTED WORK_DIR IMAGES SHOTS)
  if(DEFINED ${path})
    file(REAL_PATH "${${path}}" ${path})
  endif()
endforeach()
if(NOT DEFINED EXIT_CODE)
  set(EXIT_CODE 0)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(tool_arguments "")
if(DEFINED DROP_IMAGE)
  set(image_copy "${WORK_DIR}/images without ${DROP_IMAGE}")
  file(GLOB images "${IMAGES}/*.bmp")
  file(COPY ${images} DESTINATION "${image_copy}")
  file(REMOVE "${image_copy}/${DROP_IMAGE}")
  list(APPEND tool_arguments --images "${image_copy}")
endif()

# Runs the tool in its own folder, where the script's shots land. Its output goes through a
# file: execute_process's own capture, and file(READ) as text, drop every "\r".
function(run_tool folder)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(
    COMMAND ${EMULATOR} "${REPLAY}" ${tool_arguments} "${SCRIPT}"
    WORKING_DIRECTORY "${folder}"
    OUTPUT_FILE "${folder}/standard_output"
    ERROR_VARIABLE err
    RESULT_VARIABLE status)
  file(READ "${folder}/standard_output" out)
  file(READ "${folder}/standard_output" out_bytes HEX)
  set(out "${out}" PARENT_SCOPE)
  set(out_bytes "${out_bytes}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

# The first line where two texts part, as a diff would show it.
function(first_difference actual expected)
  string(REPLACE "\n" ";" actual_lines "${actual}")
  string(REPLACE "\n" ";" expected_lines "${expected}")
  list(LENGTH actual_lines actual_count)
  list(LENGTH expected_lines expected_count)
  set(line 0)
  while(line LESS actual_count OR line LESS expected_count)
    set(want "(nothing)")
    set(got "(nothing)")
    if(line LESS expected_count)
      list(GET expected_lines ${line} want)
    endif()
    if(line LESS actual_count)
      list(GET actual_lines ${line} got)
    endif()
    if(NOT want STREQUAL got)
      math(EXPR shown "${line} + 1")
      message(SEND_ERROR "output differs from ${EXPECTED} at line ${shown}:\n"
        "- ${want}\n+ ${got}\n"
        "(${expected_count} lines expected, ${actual_count} printed)")
      return()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  message(SEND_ERROR "output differs from ${EXPECTED} in its line endings")
endfunction()

run_tool("${WORK_DIR}/run")

if(NOT status STREQUAL "${EXIT_CODE}")
  message(SEND_ERROR "exit status ${status}, expected ${EXIT_CODE}; standard error:\n${err}")
endif()
if(DEFINED STDERR_MATCH)
  if(NOT err MATCHES "${STDERR_MATCH}")
    message(SEND_ERROR "standard error does not match \"${STDERR_MATCH}\":\n${err}")
  endif()
elseif(NOT err STREQUAL "")
  message(SEND_ERROR "unexpected standard error:\n${err}")
endif()

# Compared byte by byte, in hexadecimal, so line ends count too.
file(READ "${EXPECTED}" expected)
file(READ "${EXPECTED}" expected_bytes HEX)
if(NOT out_bytes STREQUAL expected_bytes)
  first_difference("${out}" "${expected}")
endif()

if(DEFINED SHOTS)
  # A 24-bit row is padded to whole 4-byte words; the file and info headers take 54 bytes.
  math(EXPR row_bytes "(${SHOT_WIDTH} * 3 + 3) / 4 * 4")
  math(EXPR file_bytes "54 + ${row_bytes} * ${SHOT_HEIGHT}")
  # Width and height as the little-endian 32-bit fields at offsets 18 and 22.
  set(sides "")
  foreach(side ${SHOT_WIDTH} ${SHOT_HEIGHT})
    math(EXPR hex "${side}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" digits "${hex}")
    string(LENGTH "${digits}" digit_count)
    math(EXPR zeros "8 - ${digit_count}")
    string(REPEAT "0" ${zeros} zero_text)
    set(word "${zero_text}${digits}")
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" little "${word}")
    string(APPEND sides "${little}")
  endforeach()

  file(STRINGS "${SHOTS}" listed REGEX "^[^#]")
  if(NOT listed)
    message(SEND_ERROR "${SHOTS} lists no shot")
  endif()
  foreach(line IN LISTS listed)
    if(NOT line MATCHES "^([^ ]+) +([0-9a-f]+)$")
      message(SEND_ERROR "${SHOTS}: \"${line}\" is not \"FILE SHA256\"")
      continue()
    endif()
    set(shot "${CMAKE_MATCH_1}")
    set(expected_hash "${CMAKE_MATCH_2}")
    set(saved "${WORK_DIR}/run/${shot}")
    if(NOT EXISTS "${saved}")
      message(SEND_ERROR "the script saved no ${shot}")
      continue()
    endif()
    file(SIZE "${saved}" size)
    if(NOT size EQUAL file_bytes)
      message(SEND_ERROR "${shot} has ${size} bytes, expected ${file_bytes}")
    endif()
    file(READ "${saved}" magic LIMIT 2 HEX)
    file(READ "${saved}" header_sides OFFSET 18 LIMIT 8 HEX)
    file(READ "${saved}" bit_count OFFSET 28 LIMIT 2 HEX)
    if(NOT magic STREQUAL "424d" OR NOT header_sides STREQUAL sides OR
       NOT bit_count STREQUAL "1800")
      message(SEND_ERROR "${shot} is not a 24-bit BMP of ${SHOT_WIDTH} x ${SHOT_HEIGHT}")
    endif()
    file(SHA256 "${saved}" hash)
    if(NOT hash STREQUAL expected_hash)
      message(SEND_ERROR "${shot} is not the expected picture: SHA-256 ${hash}, "
        "${SHOTS} lists ${expected_hash} (the picture is in ${saved})")
    endif()
  endforeach()
endif()
