# The layers held by the link: a layer library is never linked on its own, and the
# programs link every layer, so a call that goes against the layers would link
# silently there. vorlask_link_check(LIBRARY) links the whole library (every object,
# every exported function kept through link-time optimisation) into a program that
# does nothing, with only the libraries LIBRARY itself links: a symbol it takes from
# a layer it may not use stays undefined and the build fails, naming it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/link_checks/link_check_main.cpp
     CONTENT "// Generated: the empty program each layer library is linked whole into.\nint main() { return 0; }\n")

function(vorlask_link_check library)
  set(check ${library}_link_check)
  add_executable(${check} ${CMAKE_BINARY_DIR}/link_checks/link_check_main.cpp)
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${check} PROPERTIES ENABLE_EXPORTS ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks)
endfunction()
