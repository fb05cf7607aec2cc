# The installer trust check (utils/InstallerTrust.cpp) verifies Authenticode signatures.
target_link_libraries(utils PUBLIC wintrust)
