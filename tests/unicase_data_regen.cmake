# Regenerates the Unicode lower-case table with tools/gen_unicase.py into the
# build folder and compares it with reporter/unicase_data.h, byte for byte.
# Says "skipped:" (which the test takes as a skip) where python3 or Debian's
# Unicode data (package unicode-data) is missing, or where that data is of
# another Unicode version than the table.
# Usage: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder>
#              [-DUNICODE_DIR=<data folder>] -P unicase_data_regen.cmake
set(data /usr/share/unicode)
if(UNICODE_DIR)
  set(data ${UNICODE_DIR})
endif()
find_program(python3 NAMES python3)
if(NOT python3)
  message("skipped: no python3")
  return()
endif()
if(NOT EXISTS ${data}/UnicodeData.txt OR NOT EXISTS ${data}/SpecialCasing.txt)
  message("skipped: no Unicode data in ${data}")
  return()
endif()

set(table ${SOURCE_DIR}/reporter/unicase_data.h)
# Another version makes another table with no fault in the generator: the
# comparison holds only against the data the table was made from.
file(STRINGS ${table} tableVersion REGEX "unicodeVersion = " LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" tableVersion "${tableVersion}")
file(STRINGS ${data}/SpecialCasing.txt dataVersion LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" dataVersion "${dataVersion}")
if(tableVersion AND dataVersion AND NOT tableVersion VERSION_EQUAL dataVersion)
  message("skipped: the table is of Unicode ${tableVersion}, ${data} of ${dataVersion}")
  return()
endif()
set(fresh ${WORK_DIR}/unicase_data.h)
file(REMOVE ${fresh})
execute_process(COMMAND ${python3} ${SOURCE_DIR}/tools/gen_unicase.py ${data} ${fresh}
                RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tools/gen_unicase.py failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${fresh} ${table} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  file(STRINGS ${data}/SpecialCasing.txt version LIMIT_COUNT 1)
  message(FATAL_ERROR "${table} is not what tools/gen_unicase.py makes from ${data} (${version}); "
                      "compare: diff ${fresh} ${table}")
endif()
