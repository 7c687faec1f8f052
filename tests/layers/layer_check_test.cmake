# Runs the include check of cmake/OaLayers.cmake on small files, one case a row: the files a library holds,
# what it may include, and whether the check must pass or name the offending include.
# Usage: cmake -DCHECK=cmake/OaLayerCheck.cmake -DWORK=DIR -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(folders "registrar/base;registrar/imports;registrar/imports/framework;registrar/scores;registrar/shell")
set(failures 0)

# case(name allowed-folders expected-regex-or-OK line...)
function(check_case name allowed expected)
  set(src ${WORK}/${name}.cpp)
  string(REPLACE "|" "\n" text "${ARGN}")
  file(WRITE ${src} "${text}\n")
  file(WRITE ${WORK}/${name}.input "set(TARGET lib_${name})\nset(ALLOWED \"${allowed}\")\nset(ALL_FOLDERS \"${folders}\")\nset(FILES \"${src}\")\n")
  file(REMOVE ${WORK}/${name}.stamp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK}/${name}.input -DSTAMP=${WORK}/${name}.stamp -P ${CHECK}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "OK")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}.stamp)
      message(SEND_ERROR "${name}: expected to pass, got: ${err}")
    endif()
  elseif(rc EQUAL 0 OR NOT err MATCHES "${expected}")
    message(SEND_ERROR "${name}: expected a failure matching '${expected}', got rc=${rc}: ${err}")
  elseif(EXISTS ${WORK}/${name}.stamp)
    message(SEND_ERROR "${name}: failed but left its stamp, so the build would not check again")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
# Downwards and sideways within the library: allowed; the common library and Qt are not checked.
check_case(down "registrar/scores;registrar/imports/framework;registrar/base" OK
  "#include \"registrar/scores/ScoreGrid.h\"|#include \"registrar/base/ListHelpers.h\"|#include \"common/db/Session.h\"|#include <QString>|#include \"TFaddMark.moc\"")
# The deepest folder owns a header: the framework's headers do not let a library reach the roster imports.
check_case(nested "registrar/imports/framework;registrar/base" OK "#include \"registrar/imports/framework/ImportText.h\"")
check_case(sibling_of_nested "registrar/imports/framework;registrar/base"
  "\"registrar/imports/RosterImport.h\" belongs to registrar/imports, which lib_sibling_of_nested does not link"
  "#include \"registrar/imports/RosterImport.h\"")
# Upwards: a subsystem reaching the shell.
check_case(up "registrar/scores;registrar/base"
  "\"registrar/shell/TFMain.h\" belongs to registrar/shell"
  "#include \"registrar/base/WindowIds.h\"|#  include \"registrar/shell/TFMain.h\"")
# A folder no library declares, and a way round the check.
check_case(undeclared "registrar/scores" "\"lantern/app/TFMain.h\" is in no library's folders" "#include \"lantern/app/TFMain.h\"")
check_case(climbing "registrar/scores" "\"../shell/TFMain.h\" climbs out of its folder" "#include \"../shell/TFMain.h\"")
