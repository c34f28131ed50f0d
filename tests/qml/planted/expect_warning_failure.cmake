# Runs one view test file that raises a QML warning from an app-side
# (qrc:/) file while every test function in it passes. The run must still
# fail, and say it failed for that warning.
execute_process(COMMAND ${RUN} -input ${INPUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the run passed although a QML warning was raised")
endif()
if(NOT "${out}" MATCHES "Totals: [0-9]+ passed, 0 failed")
  message(FATAL_ERROR "a test function failed: the run did not fail for the warning alone")
endif()
if(NOT "${err}" MATCHES "QML warning\\(s\\) from the app's files"
   OR NOT "${err}" MATCHES "Cannot specify left, right, horizontalCenter, fill or centerIn anchors")
  message(FATAL_ERROR "the run failed, but not for the planted warning")
endif()
