# Writes OUTPUT, the text of INPUT with its one occurrence of FROM replaced by
# TO. Fails when FROM is not there exactly once, so that a new version of the
# input that changed that text stops the build instead of shipping unchanged.
file(READ ${INPUT} text)
string(FIND "${text}" "${FROM}" first)
string(FIND "${text}" "${FROM}" last REVERSE)
if(first EQUAL -1)
  message(FATAL_ERROR "${INPUT}: the text \"${FROM}\" to replace is not there")
endif()
if(NOT first EQUAL last)
  message(FATAL_ERROR "${INPUT}: the text \"${FROM}\" to replace is there more than once")
endif()
string(REPLACE "${FROM}" "${TO}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
