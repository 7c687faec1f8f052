# Layers the build enforces.
#
#   oa_layer(<target> FOLDERS <folder>... [LINKS <library>...])
#
# Declares the source folders a library owns (relative to the source root, e.g. registrar/scores) and links it,
# PUBLIC, to the libraries below it. Before the library compiles, its files' includes are checked: every
# `#include "registrar/…"` (likewise lantern/, migrator/, tools/) must name a folder owned by the library itself
# or by a library it links, directly or through others, and no include climbs out with "../". An include
# against the arrows stops the build with the file, the include and the missing link, instead of quietly
# adding an arrow. common/ is below everything and is not checked here.
#
# The check reads the files rather than narrowing the compiler's include path: every file keeps including by
# its path from the source root, and the compiler cache keeps working across checkouts.
set(OA_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/OaLayerCheck.cmake)

function(oa_layer target)
  cmake_parse_arguments(L "" "" "FOLDERS;LINKS" ${ARGN})
  if(L_LINKS)
    target_link_libraries(${target} PUBLIC ${L_LINKS})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(files "")
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.(h|cpp)$")
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
      list(APPEND files ${abs})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY OA_LAYER_FOLDERS ${L_FOLDERS})
  set_property(TARGET ${target} PROPERTY OA_LAYER_LINKS ${L_LINKS})
  set_property(TARGET ${target} PROPERTY OA_LAYER_FILES ${files})
  set_property(GLOBAL APPEND PROPERTY OA_LAYERS ${target})

  set(input ${CMAKE_BINARY_DIR}/layers/${target}.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DSTAMP=${stamp} -P ${OA_LAYER_SCRIPT}
    DEPENDS ${files} ${input} ${OA_LAYER_SCRIPT}
    COMMENT "Checking the includes of ${target} against its layers"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()

# Once every library is declared: each one's allowed folders (its own and those of everything it links,
# however deep) go into the file its check reads. Written only when changed, so a reconfigure checks nothing anew.
function(_oa_layers_write)
  get_property(layers GLOBAL PROPERTY OA_LAYERS)
  set(all "")
  foreach(t IN LISTS layers)
    get_target_property(f ${t} OA_LAYER_FOLDERS)
    list(APPEND all ${f})
  endforeach()
  foreach(t IN LISTS layers)
    set(allowed "")
    set(seen "")
    set(queue ${t})
    while(queue)
      list(POP_FRONT queue cur)
      if(cur IN_LIST seen OR NOT cur IN_LIST layers)
        continue()
      endif()
      list(APPEND seen ${cur})
      get_target_property(f ${cur} OA_LAYER_FOLDERS)
      list(APPEND allowed ${f})
      get_target_property(links ${cur} OA_LAYER_LINKS)
      if(links)
        list(APPEND queue ${links})
      endif()
    endwhile()
    get_target_property(files ${t} OA_LAYER_FILES)
    set(text "set(TARGET ${t})\nset(ALLOWED \"${allowed}\")\nset(ALL_FOLDERS \"${all}\")\nset(FILES \"${files}\")\n")
    file(WRITE ${CMAKE_BINARY_DIR}/layers/${t}.cmake.new "${text}")
    configure_file(${CMAKE_BINARY_DIR}/layers/${t}.cmake.new ${CMAKE_BINARY_DIR}/layers/${t}.cmake COPYONLY)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _oa_layers_write)
