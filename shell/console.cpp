// The console layer: what the program needs of the terminal it runs in.
#include "shell/shell.h"

#include <cstring>
#include <termios.h>
#include <unistd.h>

// A text console on this platform already scrolls without a fixed screen
// buffer, so there is nothing to enlarge and nothing can fail.
void EnlargeConsole() {}

void DiscardPendingInput()
{
    if (isatty(STDIN_FILENO))
        tcflush(STDIN_FILENO, TCIFLUSH);
}

int ReadAnswerLine(char *buffer, size_t size)
{
    size_t n = 0;
    bool tooLong = false;
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') {
        if (n + 1 < size)
            buffer[n++] = (char)c;
        else
            tooLong = true;
    }
    buffer[n] = '\0';
    if (c == EOF && n == 0 && !tooLong)
        return -1;
    if (n > 0 && buffer[n - 1] == '\r')
        buffer[--n] = '\0';
    return tooLong ? 1 : 0;
}
