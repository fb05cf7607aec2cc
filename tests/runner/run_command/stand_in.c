/* Brisvane.exe and FakeBackend.exe in the run command's test (tests/runner): prints the
   command line it was started with. As the fake back end (--port-file <file>) it writes
   two port numbers to the file, as the real one does once it listens. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--port-file") == 0) {
            FILE* ports = fopen(argv[i + 1], "w");
            if (!ports)
                return 1;
            fputs("1 2\n", ports);
            fclose(ports);
            return 0;
        }
    }
    printf("stand-in started with: %s\n", GetCommandLineA());
    return 0;
}
