# Runs the picture generator into OUTPUT_DIR and fails unless every picture it makes is
# byte for byte the one in RESOURCE_DIR.
foreach(var GENERATOR OUTPUT_DIR RESOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ComparePictures.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${GENERATOR} ${OUTPUT_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zv-makepictures failed (${rc})")
endif()

set(stale "")
foreach(name background.png knob.png)
  if(NOT EXISTS ${OUTPUT_DIR}/${name})
    message(FATAL_ERROR "zv-makepictures did not write ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/${name} ${RESOURCE_DIR}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "resources out of date with zv-makepictures: ${stale}; "
                      "run zv-makepictures on the resources folder and check the result in")
endif()
