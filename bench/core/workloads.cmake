# The core benchmark's three Z80 programs, assembled with pasmo into the build's bench/core/:
# workload.asm (a mix of calculator code), exerciser.asm (an instruction exerciser's work) and
# selfmod.asm (a game's code that patches itself). The benchmark runs them, and the core's tests
# compare the decoded and the checked run with the interpreter on them, so they are made
# whenever either is built (the target bench_core_workload).
find_program(PASMO pasmo)
if(NOT PASMO)
  message(FATAL_ERROR "pasmo (the Z80 assembler) is missing: run scripts/setup.sh")
endif()
set(WORKLOAD_DIR ${PROJECT_BINARY_DIR}/bench/core)
set(WORKLOAD_BIN ${WORKLOAD_DIR}/workload.bin)
set(EXERCISER_BIN ${WORKLOAD_DIR}/exerciser.bin)
set(SELFMOD_BIN ${WORKLOAD_DIR}/selfmod.bin)
file(MAKE_DIRECTORY ${WORKLOAD_DIR})
foreach(name workload exerciser selfmod)
  add_custom_command(
    OUTPUT ${WORKLOAD_DIR}/${name}.bin
    COMMAND ${PASMO} --bin ${PROJECT_SOURCE_DIR}/bench/core/${name}.asm ${WORKLOAD_DIR}/${name}.bin
    DEPENDS ${PROJECT_SOURCE_DIR}/bench/core/${name}.asm
    COMMENT "Assembling the core benchmark's ${name}"
    VERBATIM)
endforeach()
add_custom_target(bench_core_workload DEPENDS ${WORKLOAD_BIN} ${EXERCISER_BIN} ${SELFMOD_BIN})
