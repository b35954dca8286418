# Test programs of our own: 8080 assembly written with the Z80 mnemonics of
# the 8080 subset, assembled with pasmo at build time.
#
#   qel_asm(target file.asm)
#
# assembles file.asm (relative to the calling folder) into the byte file
# programs/<name>.bin of the calling folder's build folder before the target
# is built, and gives the target the define QEL_ASM_<NAME> (the base name in
# upper case) holding that file's path. Without pasmo the define is missing,
# and the tests of such programs report themselves skipped.
#
# pasmo's --w8080 warns of instructions that the 8080 lacks, but it also
# flags OUT (n),A, which the 8080 has: its warnings are advice, not errors.
find_program(QEL_PASMO pasmo)
if(NOT QEL_PASMO)
  message(STATUS "pasmo not found (scripts/install-deps.sh installs it): tests of our own assembly programs report skipped")
endif()

function(qel_asm target source)
  if(NOT QEL_PASMO OR NOT TARGET ${target})
    return()
  endif()
  get_filename_component(_source "${source}" ABSOLUTE)
  get_filename_component(_name "${source}" NAME_WE)
  set(_folder "${CMAKE_CURRENT_BINARY_DIR}/programs")
  set(_output "${_folder}/${_name}.bin")
  add_custom_command(
    OUTPUT "${_output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_folder}"
    COMMAND ${QEL_PASMO} --w8080 --bin "${_source}" "${_output}"
    DEPENDS "${_source}"
    COMMENT "Assembling ${_name}.asm"
    VERBATIM)
  target_sources(${target} PRIVATE "${_output}")
  string(TOUPPER "${_name}" _define)
  string(MAKE_C_IDENTIFIER "${_define}" _define)
  target_compile_definitions(${target} PRIVATE QEL_ASM_${_define}="${_output}")
endfunction()
