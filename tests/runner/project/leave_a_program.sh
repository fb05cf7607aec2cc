# Leaves a Wine program (a copy of Notepad, C:\tests\notepad.exe) running on the test's
# screen. Its standard streams are not CTest's: CTest would wait for their end.
"$(dirname "$0")/../../../cmake/wine-exec.sh" \
  cmd /c 'mkdir C:\tests & copy C:\windows\system32\notepad.exe C:\tests\ & start C:\tests\notepad.exe' \
  </dev/null >/dev/null 2>&1
