# The build holds the layers: a layer's library, linked whole into an empty program
# beside only the libraries it may use, must leave no symbol undefined. A call into
# a folder the layer may not use (one it does not link) fails this link.

# Adds <library>_layer_check, built with the library.
function(vorlask_layer_check library)
  add_executable(${library}_layer_check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/layer_check_main.cpp)
  target_link_libraries(${library}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  # Every function kept, called or not: link-time optimisation would otherwise drop
  # an uncalled one with its undefined call.
  target_link_options(${library}_layer_check PRIVATE -rdynamic)
endfunction()
