# Builds one fuzz target in the clang build folder and runs it over its seed corpus for a few seconds.
# cmake -DSOURCE_DIR= -DBINARY_DIR= -DGENERATOR= -DCXX= -DNAME= -DCORPUS_DIR= -DWORK_DIR= -DARTIFACT_DIR=
#       -P RunFuzzTarget.cmake
cmake_minimum_required(VERSION 3.25)

# Bounds of one run: whichever comes first ends it.
set(max_seconds 5)
set(max_runs 200000)

# Configure when the folder is new or was configured otherwise; later builds regenerate by themselves
# when the project changes. The stamp is written only after a configure that succeeded.
set(configure_args
    -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
    -DOSTRELAN_FUZZ_TARGETS=ON
    -DOSTRELAN_BENCHMARKS=OFF)
set(stamp ${BINARY_DIR}/fuzz-configured.stamp)
set(configured_with "")
if(EXISTS ${stamp})
  file(READ ${stamp} configured_with)
endif()
if(NOT configured_with STREQUAL "${configure_args}")
  file(REMOVE ${stamp})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR} -Wno-dev ${configure_args}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring the clang build of the fuzz targets failed")
  endif()
  file(WRITE ${stamp} "${configure_args}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${NAME}Fuzz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building ${NAME}Fuzz failed")
endif()

# New inputs go to the work folder, never into the seed corpus; crashing inputs to the artifact folder.
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACT_DIR})
execute_process(
  COMMAND ${BINARY_DIR}/tests/fuzz/${NAME}Fuzz -runs=${max_runs} -max_total_time=${max_seconds} -timeout=10
          -artifact_prefix=${ARTIFACT_DIR}/${NAME}- ${WORK_DIR} ${CORPUS_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME}Fuzz found a fault (exit ${result}); the input is in ${ARTIFACT_DIR}")
endif()
