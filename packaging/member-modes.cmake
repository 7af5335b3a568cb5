# Run by cpack after packing: the .deb is an ar archive whose members (debian-binary, control.tar.gz,
# data.tar.gz) cpack writes with the modes its temporary files got from the umask of whoever packs.
# ar's deterministic mode writes every member 0644, owned by 0, dated 0, in the order dpkg wants.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(work "${deb}.members")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ar x "${deb}" WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${deb}")
  execute_process(COMMAND ar rcD "${deb}" debian-binary control.tar.gz data.tar.gz
                  WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
