# Copies SOURCE to DESTINATION only when DESTINATION is not there yet, so a
# configuration the user made in the demo directory survives a rebuild.
if(NOT EXISTS "${DESTINATION}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
