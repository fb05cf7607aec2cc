if(DEFINED ENV{RUNNER_CASES_ABORT})
  message(FATAL_ERROR "reading the tests failed (RUNNER_CASES_ABORT)")
endif()
